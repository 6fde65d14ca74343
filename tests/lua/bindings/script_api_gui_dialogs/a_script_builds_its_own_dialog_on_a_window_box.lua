-- The script of ScriptDialogs.AScriptBuildsItsOwnDialogOnAWindowBox.
wb = GUI.WindowBox('Title', false)
wb:add_frame(GUI.Label('body'), 1)
wb:get_top_hb():add_frame(GUI.WindowButton(GUI.WindowButton.MODE_MIN), 0)
wb:get_window_top():set_text('Renamed')
d = GUI.Window(win, GUI.Window.MODE_MODAL)
d:set_root_frame(wb)
