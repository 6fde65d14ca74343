-- The script of ScriptStreamTest.TheFileFormsWriteAndReadBackEveryKind.
d = Deserializer_File(file)
local t = { d:get_uint8(), d:get_int16(), d:get_uint32(), d:get_int64(), d:get_float(), d:get_double(),
  d:get_string(), d:get_variant(nil) }
t[#t + 1] = d:get_uint8_array(3)
local into = {}
local same = d:get_uint8_array(into, 3) == into
t[#t + 1] = table.concat(into, ',') .. (same and '' or '?')
t[#t + 1] = table.concat(d:get_uint16_array(3), ',')
t[#t + 1] = table.concat(d:get_uint32_array(2), ',')
t[#t + 1] = d:get_uint64_array(1)[1]
t[#t + 1] = table.concat(d:get_float_array(2), ',')
t[#t + 1] = d:get_double_array(1)[1]
local h = Lua__Deserializer_File(file)
t[#t + 1] = h:Deserializer_File__get_uint8_array(1) .. h:Deserializer_File__get_uint8()
-- past the end: nothing is read and no room is made for the count
t[#t + 1] = '[' .. d:get_uint8_array(1e9) .. ']'
t[#t + 1] = #d:get_uint16_array({}, 2 ^ 31)
result = table.concat(t, ' ')
