-- The script of ScriptGuiBridges.AScriptBrowsesRenamesAndRemovesInARealFolder.
assert(not fs:rename(folder .. '/notes.txt', folder .. '/maps/kept.txt'))
assert(fs:rename(folder .. '/gone', folder .. '/other'))
assert(not fs:change_dir('maps'))
names = listing(fs)
