-- The script of FactoryTest.ATableWrappingAnEngineObjectGivesThatObject.
class('Wrapper')
LuaIAPIFactory:get_singleton():register_type('Wrapped', function()
  local w = Wrapper:new()
  local data = IAPIData()
  data:set('inside', 1)
  w:set_c_instance(data)
  return w
end)
