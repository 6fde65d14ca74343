-- The script of ScriptBars.ArrowButtonsAndSpinnersStepAScriptsRange.
b = GUI.ArrowButton(GUI.DOWN) h = GUI.ArrowButton(GUI.UP, true) v = GUI.UpDown()
r = GUI.Range() r:set_page(40) r:set(50)
b:set_range(r) b:set_page_increment(true)
v:set_range(r)
h:set_dir(GUI.LEFT)
