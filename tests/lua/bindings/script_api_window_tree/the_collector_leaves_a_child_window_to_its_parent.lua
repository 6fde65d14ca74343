-- The script of ScriptWindow.TheCollectorLeavesAChildWindowToItsParent.
dialog = GUI.Window(root)
dialog:set_size(GUI.Point(30, 30))
dialog:show()
dialog = nil
