-- The script of ScriptScroll.AListBoxSelectionReachesAScriptSlot.
lb = GUI.ListBox()
list = lb:get_list()
list:set_minimum_size(GUI.Point(100, 66))
for i = 0, 29 do list:add_string('line' .. i) end
got = ''
receiver = {}
function receiver:picked(i) got = got .. i .. '=' .. list:get_selected_string() .. ';' end
list.selected_signal:connect(receiver, 'picked')
