-- The script of ScriptMenus.AScriptReadsAFilledMenusSizesRightAfterTheAdds.
-- From the test: margin, the menu background's margin on each side, and
-- inset, what the item box's own margins add to its size.
m = GUI.PopUpMenu(win)
for i = 1, 300 do
	if i % 7 == 0 then
		m:add_separator()
	elseif i % 5 == 0 then
		m:add_check_item('check ' .. i, i)
	else
		m:add_item('entry ' .. i, i)
	end
end
local function text(p) return p.x .. ',' .. p.y end
-- Read at once, before any update pass.
got_minimum = text(m:get_root_frame():get_minimum_size())
-- The model, from the children's own minimum sizes: a column 1 pixel apart,
-- as wide as the widest, inside the margins.
local items = tolua.cast(m:get_root_frame():first_child():get(), 'GUI::Container')
local width, height, count = 0, 0, 0
local it = items:first_child()
while not it['end'](it) do
	local size = it:get():get_minimum_size()
	if size.x > width then width = size.x end
	height = height + size.y
	count = count + 1
	it = items:next_child(it)
end
local model = GUI.Point(width + inset.x + 2 * margin, height + (count - 1) + inset.y + 2 * margin)
want_size = text(model)
-- Opened at once: kept on the 120 x 80 display by its full size, moved back
-- by what passes the far edge.
local at = GUI.Point(100, 60)
m:popup(at)
got_size = text(m:get_size())
got_pos = text(m:get_pos())
want_pos = text(GUI.Point(at.x - math.max(0, at.x + model.x - 120), at.y - math.max(0, at.y + model.y - 80)))
children = count
