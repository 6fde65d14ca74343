-- The script of ScriptMenus.ASlotThatDeletesItsBoxIsSafe.
m = GUI.MenuBox('m') m:add_item('x')
r = {}
function r:chosen(id) m:delete() calls = 'gone' end
m.item_selected_signal:connect(r, 'chosen')
