-- The script of ScriptItemWalks.AButtonGroupChangedFromAMembersUpdate: a
-- group of three script buttons whose update override runs `on_update` once
-- (the group's walk presses and releases each member, and each one's update
-- runs); `heard` collects what runs, in order.
heard = ''
on_update = nil
g = GUI.ButtonGroup()
buttons = {}
for i = 1, 3 do
	local b = GUI.Lua__Button('b' .. i)
	function b:update()
		if on_update then
			local f = on_update
			on_update = nil
			heard = heard .. 'update ' .. i .. ' '
			f(i)
		end
	end
	b:tolua__set_instance(b)
	buttons[i] = b
	g:add_button(b)
end
receiver = {}
function receiver:current(i)
	heard = heard .. 'current ' .. i .. ' '
end
g.current_button_changed_signal:connect(receiver, 'current')
