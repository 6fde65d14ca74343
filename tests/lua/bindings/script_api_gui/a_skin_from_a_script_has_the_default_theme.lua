-- The script of ScriptGui.ASkinFromAScriptHasTheDefaultTheme.
b = s:get_stylebox(GUI.SB_BUTTON_NORMAL)
ok, err = pcall(function() b.flat.margin = 9 end)
pcall(function() s:get_color(3).r = 77 end)
