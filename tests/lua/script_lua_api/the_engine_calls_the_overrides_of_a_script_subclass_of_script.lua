-- The script of ScriptApiFromLua.TheEngineCallsTheOverridesOfAScriptSubclassOfScript.
class('MyScript', Lua__Script)
function MyScript:get_file() return 'mine.lua' end
function MyScript:parse(code) self.code = code return OK end
function MyScript:get_storage_mode() return Script.STORAGE_BUILT_IN end
function MyScript:instance(owner) table.insert(calls, 'instance ' .. tolua.type(owner)) return nil end
mine = MyScript:new()
