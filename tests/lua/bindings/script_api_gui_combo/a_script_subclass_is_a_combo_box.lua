-- The script of ScriptCombo.AScriptSubclassIsAComboBox.
s = GUI.Lua__ComboBox(GUI.ComboBox.MODE_HINTER)
got = ''
function s:get_tooltip(at) return 'pick one' end
s:tolua__set_instance(s)
s:add_string('hint')
