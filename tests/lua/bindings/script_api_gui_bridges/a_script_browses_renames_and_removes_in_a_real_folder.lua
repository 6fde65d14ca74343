-- The script of ScriptGuiBridges.AScriptBrowsesRenamesAndRemovesInARealFolder.
fs = GUI.FileSystem:instance_func()
assert(not fs:change_dir(folder))
assert(not fs:make_dir('maps'))
assert(fs:make_dir('maps'))
assert(fs:change_dir('missing'))
names = listing(fs)
