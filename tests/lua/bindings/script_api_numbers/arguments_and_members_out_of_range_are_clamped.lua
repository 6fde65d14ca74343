-- The script of ScriptApiNumbersTest.ArgumentsAndMembersOutOfRangeAreClamped.
local c = Color(1e300, -1, 0/0, 256.7)
local d = Color() d.r = -1e300 d.g = 1/0 d.b = 300 d.a = 7.9
local p = IAPI.PropertyInfo() p.type = 1e300
local q = IAPI.PropertyInfo() q.type = -5
result = table.concat({ c.r, c.g, c.b, c.a, d.r, d.g, d.b, d.a, p.type, q.type }, ',')
largest_type = Variant.IOBJ_OD
