-- The script of LuaTest.RegistryHoldsAWeakScriptCacheReadingThroughToTheGlobals.
local c = get_registry()['.script_cache']
assert(getmetatable(c).__mode == 'v')
assert(getmetatable(c).__index == _G)
assert(c.print == print)
