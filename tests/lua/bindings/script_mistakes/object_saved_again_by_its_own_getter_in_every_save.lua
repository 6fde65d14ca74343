-- An object whose getter saves the object again into a file of its own each time it is asked: every save is one of its own and writes the object whole, so the saves nest until Lua refuses to call deeper, and that error ends the script.
local depth = 0
local deepest = 0
local o = Lua__IAPIData()
o:tolua__set_instance({
  get_property_list = function(self, list) list:push_back(IAPI.PropertyInfo(Variant.INT, 'a')) end,
  get = function(self, path)
    depth = depth + 1
    deepest = math.max(deepest, depth)
    local vf = VariantFile()
    vf:set('again', o)
    vf:save('again' .. depth .. '.vf')
    depth = depth - 1
    return 1
  end,
})
local vf = VariantFile()
vf:set('obj', o)
print('saved ' .. vf:save('outer.vf') .. ', nested ' .. tostring(deepest > 1))
