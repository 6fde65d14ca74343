-- The script of ScriptApiProgram.TheObjectStoreSavesWhatAScriptSubclassAnswers.
local persist = IAPI_Persist:get_singleton()
persist:load_db()
local store = { size = 3, name = 'box' }
local obj = Lua__IAPI()
obj:tolua__set_instance({
  get = function(self, k) return store[k] end,
  set = function(self, k, v) store[k] = v end,
  get_property_list = function(self, list)
    list:push_back(IAPI.PropertyInfo(Variant.REAL, 'size'))
    list:push_back(IAPI.PropertyInfo(Variant.STRING, 'name'))
  end,
})
print(persist:save(obj, '/box'))
