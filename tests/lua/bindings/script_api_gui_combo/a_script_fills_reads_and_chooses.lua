-- The script of ScriptCombo.AScriptFillsReadsAndChooses.
c = GUI.ComboBox(GUI.ComboBox.MODE_EDIT)
c:add_string('beta') c:add_sorted_string('alpha') c:add_string('gamma')
c:set_string('BETA', 1)
