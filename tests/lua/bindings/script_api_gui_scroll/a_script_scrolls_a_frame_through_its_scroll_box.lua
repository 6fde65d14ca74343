-- The script of ScriptScroll.AScriptScrollsAFrameThroughItsScrollBox.
sb = GUI.ScrollBox(true)
sb:set_separation(0)
sb:set_minimum_size(GUI.Point(100, 60))
content = GUI.Label('x')
content:set_minimum_size(GUI.Point(400, 300))
sb:set_frame(content)
other = GUI.Label('y')
sb:set_frame(other)
