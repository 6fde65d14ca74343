-- The script of ScriptStreamTest.ArrayCountsAreCutToWhatTheValuesHold.
s = Serializer_File(file)
s:add_uint8_array('ab', 100)
s:add_uint8_array('ab', -3)
s:add_uint8_array('ab', 0 / 0)
s:add_uint16_array({ 1, 2, 3 }, 2.9)
-- elements past the count are never read
s:add_uint32_array({ 5, 'not a number' }, 1)
s:add_double_array({}, 7)
