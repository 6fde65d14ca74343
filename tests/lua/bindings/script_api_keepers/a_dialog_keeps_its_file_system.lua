-- A dialog belongs to its parent window: the file system it was given (and the script handed over) stays while the dialog does, and goes with the parent.
function make()
	w = GUI.Window(PainterRenderer(), nil, GUI.Skin())
	w:set_size(GUI.Point(640, 480))
	dialog = GUI.FileDialog(w)
	fs = GUI.FileSystem:instance_func()
	dialog:set_custom_filesystem(fs, true)
	dialog:show(GUI.FileDialog.MODE_OPEN)
end
kept_names = { 'fs' }
function drop()
	dialog, fs = nil, nil
end
function use()
	w:check_for_updates()
	result = true
end
function free()
	w:delete()
	w = nil
end
