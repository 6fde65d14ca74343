-- The script of ScriptBars.RangeDisplaysAndSeparatorsAreMadeFromAScript.
b = GUI.ProgressBar() b:set_suffix(' done') b:get_range():set(40)
v = GUI.ValueLabel() r = GUI.Range() r:set(7) v:set_range(r) v:set_suffix('%')
v:set_align(GUI.ValueLabel.ALIGN_RIGHT)
h = { GUI.HSeparator(), GUI.VSeparator(), GUI.Separator(GUI.VERTICAL), GUI.Separator(GUI.HORIZONTAL) }
