-- The script of ScriptFileDialog.AScriptsFileSystemStaysAliveWhileTheDialogUsesIt.
d = GUI.FileDialog(win)
fs = GUI.FileSystem:instance_func()
fs:change_dir(other)
d:set_custom_filesystem(fs)
