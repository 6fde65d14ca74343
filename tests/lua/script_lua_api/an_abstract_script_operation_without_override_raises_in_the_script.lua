-- The script of ScriptApiFromLua.AnAbstractScriptOperationWithoutOverrideRaisesInTheScript.
class('Bare', Lua__Script)
bare = Bare:new()
local ok, err = pcall(function() return bare:load('x.lua') end)
result = err
