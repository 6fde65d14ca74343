d = GUI.OptionInputDialog(win)
d.option_selected_signal:connect(r, 'option')
d:show('Pick:')
