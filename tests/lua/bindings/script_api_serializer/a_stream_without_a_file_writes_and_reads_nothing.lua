-- The script of ScriptStreamTest.AStreamWithoutAFileWritesAndReadsNothing.
s = Serializer_File(nil) s:add_uint8_array('abc', 3) s:add_string('x')
d = Deserializer_File(nil)
result = '[' .. d:get_uint8_array(3) .. d:get_string() .. ']' .. d:get_uint8()
