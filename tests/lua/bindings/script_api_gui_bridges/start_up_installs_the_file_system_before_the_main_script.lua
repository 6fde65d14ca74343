print(GUI.FileSystem:has_instance_func())
local fs = GUI.FileSystem:instance_func()
assert(not fs:change_dir(arg[0]))
print(listing(fs))
