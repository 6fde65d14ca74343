-- The script of ScriptChoices.AGroupOfScriptCheckButtonsReportsTheCurrentIndex.
calls = ''
a = GUI.CheckButton('a') b = GUI.CheckButton() c = GUI.CheckButton(3)
g = GUI.ButtonGroup()
g:add_button(a) g:add_button(b) g:add_button(c)
r = {}
function r:current(i) calls = calls .. 'current ' .. i .. ' ' end
function r:toggled(on) calls = calls .. 'toggled ' .. tostring(on) .. ' ' end
g.current_button_changed_signal:connect(r, 'current')
c.toggled_signal:connect(r, 'toggled')
calls = calls .. g:get_current() .. ' ' .. c:get_icon() .. ' [' .. b:get_text() .. '] '
