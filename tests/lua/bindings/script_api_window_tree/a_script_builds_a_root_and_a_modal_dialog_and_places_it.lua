-- The script of ScriptWindow.AScriptBuildsARootAndAModalDialogAndPlacesIt.
root = GUI.Window(painter, nil, skin)
root:set_root_frame(make_box(10, 10))
root:set_size(GUI.Point(160, 120))
dialog = GUI.Window(root, GUI.Window.MODE_MODAL, GUI.Window.SIZE_CENTER)
dialog:set_root_frame(make_box(60, 40))
dialog:show()
