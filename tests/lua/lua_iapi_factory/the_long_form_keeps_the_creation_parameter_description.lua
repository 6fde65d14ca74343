-- The script of FactoryTest.TheLongFormKeepsTheCreationParameterDescription.
local info = IAPI.MethodInfo('make')
info.parameters:push_back(IAPI.MethodInfo.ParamInfo(Variant.INT, 'start'))
LuaIAPIFactory:get_singleton():register_type('Described', make_counter, true, info)
