local kept
local o = Lua__IAPIData()
o:tolua__set_instance({ get_property_list = function(self, list) kept = list end })
pcall(o.serialize, o, Lua__Serializer(), 11)
print(kept:size())
