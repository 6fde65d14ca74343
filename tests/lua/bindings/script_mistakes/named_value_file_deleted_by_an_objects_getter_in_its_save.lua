-- A named-value file deleted by the getter of an object among its values while it saves: the delete is refused.
local vf = VariantFile()
local o = Lua__IAPIData()
o:IAPIData__set('a', 1)
o:tolua__set_instance({ get = function(self, path) vf:delete() return self:IAPIData__get(path) end })
vf:set('first', o)
vf:set('second', 2)
print('saved ' .. vf:save('values.bin'))
