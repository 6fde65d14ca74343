-- The script of ScriptApiProgram.TheObjectStoreSavesWhatAScriptSubclassAnswers.
local persist = IAPI_Persist:get_singleton()
persist:load_db()
local store = { size = 3, name = 'box' }
-- Stored under the name it answers, which the script registers: the store
-- saves only what it can make again.
local function new_box()
  local obj = Lua__IAPI()
  obj:tolua__set_instance({
    get_type = function(self) return 'Box' end,
    is_type = function(self, t) return t == 'Box' or t == 'IAPI' or t == 'IObj' end,
    get = function(self, k) return store[k] end,
    set = function(self, k, v) store[k] = v end,
    get_property_list = function(self, list)
      list:push_back(IAPI.PropertyInfo(Variant.REAL, 'size'))
      list:push_back(IAPI.PropertyInfo(Variant.STRING, 'name'))
    end,
  })
  return obj
end
LuaIAPIFactory:get_singleton():register_type('Box', function() return new_box() end)
print(persist:save(new_box(), '/box'))
