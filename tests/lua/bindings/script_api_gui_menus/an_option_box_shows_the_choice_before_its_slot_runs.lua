-- The script of ScriptMenus.AnOptionBoxShowsTheChoiceBeforeItsSlotRuns.
calls = ''
o = GUI.OptionBox('none')
o:add_item('small')
o:add_item('large', 20)
o:add_item(5)
r = {}
function r:chosen(id) calls = calls .. 'chosen ' .. id .. ' ' .. o:get_selected() .. ' ' .. GUI.Button.get_text(o) .. ' ' end
o.selected_signal:connect(r, 'chosen')
o:select(20)
calls = calls .. GUI.Button.get_text(o) .. ' ' .. o:get_text(21) .. '|' .. o:get_text(0) .. ' '
