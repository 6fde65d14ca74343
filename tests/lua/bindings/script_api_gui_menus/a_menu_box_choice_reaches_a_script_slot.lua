-- The script of ScriptMenus.AMenuBoxChoiceReachesAScriptSlot.
calls = ''
m = GUI.MenuBox('File')
m:add_item('open')
m:add_separator()
m:add_item('save', 7, KEY_F2, false)
m:add_item(3, 'close')
r = {}
function r:chosen(id) calls = calls .. 'chosen ' .. id .. ' ' end
function r:pre() calls = calls .. 'pre ' end
m.item_selected_signal:connect(r, 'chosen')
m.pre_show_signal:connect(r, 'pre')
