-- The script of ScriptCombo.AChoiceByMouseOrKeyReachesAScriptMethod.
c = GUI.ComboBox()
got = ''
receiver = {}
function receiver:chosen(i) got = got .. i .. '=' .. c:get_string() .. ' ' end
c.selected_signal:connect(receiver, 'chosen')
c:add_string('one') c:add_string('two') c:add_string('three')
