-- The script of FactoryTest.ATableWrappingAnEngineObjectGivesThatObject:
-- the object, wrapped in as many instances as the global depth says.
class('Wrapper')
LuaIAPIFactory:get_singleton():register_type('Wrapped', function()
  local data = IAPIData()
  data:set('inside', depth)
  local wrapped = data
  for i = 1, depth do
    local w = Wrapper:new()
    w:set_c_instance(wrapped)
    wrapped = w
  end
  return wrapped
end)
