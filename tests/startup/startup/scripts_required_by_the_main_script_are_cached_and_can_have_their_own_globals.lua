-- The script of Startup.ScriptsRequiredByTheMainScriptAreCachedAndCanHaveTheirOwnGlobals.
local a = require('lib.lua')
local b = require('res://lib.lua')
print(a == b and a.value)
print(require('env.lua', true), own_global, type(MadeByEnv))
