-- The script of FactoryTest.InstanceFuncIsCallableFromScripts.
LuaIAPIFactory:get_singleton():register_type('Counter', make_counter)
local params = Table_String_Variant_()
params:set('start', 4)
made = LuaIAPIFactory:instance_func('Counter', params)
