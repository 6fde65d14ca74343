-- The script of ScriptChoices.TabBarSignalsReachScriptSlots.
calls = ''
t = GUI.TabBar()
t:add_tab('one') t:add_tab('two') t:add_tab('zero', true)
r = {}
function r:pre(old) calls = calls .. 'pre ' .. old .. ' ' end
function r:changed(new) calls = calls .. 'changed ' .. new .. ' ' end
t.pre_tab_changed_signal:connect(r, 'pre')
t.tab_changed_signal:connect(r, 'changed')
t:select_tab(2) t:select_tab(2) t:set_tab(0)
t:set_tab_visible(1, false)
calls = calls .. t:get_tab_count() .. ' ' .. t:get_selected_tab() .. ' ' .. tostring(t:is_tab_visible(1))
