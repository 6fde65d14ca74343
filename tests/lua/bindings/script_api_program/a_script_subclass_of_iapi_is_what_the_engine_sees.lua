-- The script of ScriptApiProgram.AScriptSubclassOfIAPIIsWhatTheEngineSees.
local store = { size = 3, name = 'box' }
local obj = Lua__IAPI()
obj:tolua__set_instance({
  set = function(self, k, v) store[k] = v end,
  get = function(self, k) return store[k] end,
  get_property_list = function(self, list)
    list:push_back(IAPI.PropertyInfo(Variant.REAL, 'size'))
    list:push_back(IAPI.PropertyInfo(Variant.STRING, 'name'))
  end,
  call = function(self, m, args) return m .. ':' .. args:size() end,
})
obj:set('size', 4)
print(store.size, obj:get('name'), obj:call('m', 1, 2))
print(obj:IAPI__call('m', List_Variant_()))
local ok, err = pcall(function() return Lua__IAPI():get('x') end)
print(err)
