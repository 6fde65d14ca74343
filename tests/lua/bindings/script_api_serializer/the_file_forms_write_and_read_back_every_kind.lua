-- The script of ScriptStreamTest.TheFileFormsWriteAndReadBackEveryKind.
s = Serializer_File(file)
s:add_uint8(7) s:add_int16(-2) s:add_uint32(70000) s:add_int64(-5)
s:add_float(0.5) s:add_double(0.25) s:add_string('h\195\169llo') s:add_variant(42)
s:add_uint8_array('abc', 3)
s:add_uint8_array({ 1, 256, -1 }, 3)
s:add_uint16_array({ 1, 65535, 70000 }, 3)
s:add_uint32_array({ 1, 2, 3 }, 2)
s:add_uint64_array({ 2 ^ 40 }, 1)
s:add_float_array({ 1.5, -2.5 }, 2)
s:add_double_array({ 0.125 }, 1)
-- the hook class, bound to no script object, is the engine class; its base calls
local h = Lua__Serializer_File(file)
h:Serializer_File__add_uint8_array({ 122 }, 1) h:Serializer_File__add_uint8(9)
s = nil
