-- The script of LuaTest.ATableOrLongTextMetManyTimesInOneValueIsConvertedOnce.
local inner = {} for i = 1, 1000 do inner[i] = i end
local text = string.rep('long text ', 100)
shared = {} for i = 1, 200 do shared[i] = { inner, text } end
