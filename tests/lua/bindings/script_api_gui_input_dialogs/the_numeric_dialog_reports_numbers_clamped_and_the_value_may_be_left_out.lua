d = GUI.NumericInputDialog(win)
d.entered_number_signal:connect(r, 'number')
d:show('Count:', 0, 10, 1, 25)
