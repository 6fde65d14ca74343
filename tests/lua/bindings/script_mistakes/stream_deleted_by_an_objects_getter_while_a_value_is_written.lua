-- A writer deleted by the getter of the object it is writing: the delete is refused.
local fa = FileAccess:create()
fa:open('values.bin', FileAccess.WRITE)
local s = Serializer_File(fa)
local o = Lua__IAPIData()
o:IAPIData__set('a', 1)
o:tolua__set_instance({ get = function(self, path) s:delete() return self:IAPIData__get(path) end })
Variant(o):serialize(s)
print('written')
