-- The script of ScriptMenus.AChosenEntryReachesScriptSlotsWithItsIdAndUserData.
calls = ''
tag = GUI.Point(4, 5)
m = GUI.PopUpMenu(win)
m:add_item('first', 20, tag)
m:add_separator()
m:add_check_item('second', true)
r = {}
function r:sel(id, data) calls = calls .. 'sel ' .. id .. ' ' .. tostring(data == nil) .. ' ' end
function r:id(id) calls = calls .. 'id ' .. id .. ' ' end
function r:chk(id, on) calls = calls .. 'chk ' .. id .. ' ' .. tostring(on) .. ' ' end
function r:pre() calls = calls .. 'pre ' end
m.selected_id_userdata_signal:connect(r, 'sel')
m.selected_id_signal:connect(r, 'id')
m.checked_id_signal:connect(r, 'chk')
m.pre_show_signal:connect(r, 'pre')
m:popup(GUI.Point(10, 10))
calls = calls .. tostring(m:is_visible()) .. ' ' .. m:get_item_text(21) .. ' ' .. tostring(m:has_ID(22)) .. ' '
