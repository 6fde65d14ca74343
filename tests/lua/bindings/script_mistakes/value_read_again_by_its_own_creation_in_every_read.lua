-- A stored value whose creation function reads the same file again, in a reader of its own, each time it runs: every read is one of its own, so the reads nest until Lua refuses to call deeper, and the outer read still gets its value.
local depth = 0
local deepest = 0
LuaIAPIFactory:get_singleton():register_type('Again', function()
  depth = depth + 1
  deepest = math.max(deepest, depth)
  local again = VariantFile()
  again:load('values.bin')
  again:get('again')
  depth = depth - 1
  return IAPIData()
end)
local o = Lua__IAPIData()
o:IAPIData__set('a', 1)
o:tolua__set_instance({ persist_as = function() return 'Again' end })
local out = VariantFile()
out:set('again', o)
out:save('values.bin')
local vf = VariantFile()
vf:load('values.bin')
print('read ' .. tostring(vf:get('again')) .. ', nested ' .. tostring(deepest > 1))
