-- The script of ScriptItemWalks.AQuestLogClearedFromItsRowsSlots: a quest log
-- in a tree of three rows, the second with a folded step under it; a row's
-- slot clears the log (and fills it again with refill) while the tree walks
-- its rows. `heard` collects what the slots hear, in order. The test may
-- give a tree of its own as t.
t = t or GUI.Tree()
t:set_hide_root(true)
heard = ''
refill = false

function fill(n)
	local top = t:create_item()
	rows = {}
	for i = 1, n do
		rows[i] = t:create_item(top)
		rows[i]:set_text(0, 'quest ' .. i)
	end
end

fill(3)
step = t:create_item(rows[2])
step:set_text(0, 'step')
rows[2]:set_collapsed(true)
first_rows = rows

receiver = {}
function receiver:clear(c)
	heard = heard .. 'clear '
	t:clear()
	if refill then
		fill(2)
	end
end
function receiver:folded()
	receiver:clear(0)
end
function receiver:deselected(c)
	heard = heard .. 'deselected '
end
function receiver:picked(c)
	heard = heard .. 'picked '
end
