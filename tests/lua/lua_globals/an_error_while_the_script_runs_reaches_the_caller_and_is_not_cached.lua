-- The script of GlobalsTest.AnErrorWhileTheScriptRunsReachesTheCallerAndIsNotCached.
ok, message = pcall(require, 'raises.lua')
assert(not ok and string.find(message, 'raised by the script'))
assert(_global_scripts['res://raises.lua'] == nil)
