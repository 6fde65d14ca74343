-- The script of LuaTest.DoFileWithoutTheStatusRaisesInTheCallingScript.
local ok, result = pcall(run_raising_do_file)
assert(not ok, 'the failure reaches the caller')
assert(result == nil, 'the handler has taken the message')
