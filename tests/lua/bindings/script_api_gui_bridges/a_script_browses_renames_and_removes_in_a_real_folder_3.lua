-- The script of ScriptGuiBridges.AScriptBrowsesRenamesAndRemovesInARealFolder.
assert(not fs:remove(folder .. '/maps/kept.txt'))
assert(fs:remove(folder .. '/maps/kept.txt'))
names = listing(fs)
fs:delete()
