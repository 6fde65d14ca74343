local o = Lua__IAPIData()
o:tolua__set_instance({ get_property_list = function(self, list) list:delete() end })
print(o:serialize(Lua__Serializer(), 11))
