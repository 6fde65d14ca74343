obj = Lua__IAPI()
obj:tolua__set_instance({})
local ok, err = pcall(function() return obj:get('x') end)
result = err
