d = GUI.StringInputDialog(win)
d.entered_string_signal:connect(r, 'text')
d.popup_cancel_signal:connect(r, 'cancel')
d:show('Name:', 'abc')
