local kept
LuaIAPIFactory:get_singleton():register_type('Made', function(type, params) kept = params return IAPIData() end)
IAPI_Persist:get_singleton():instance_type('Made')
print(kept:size())
