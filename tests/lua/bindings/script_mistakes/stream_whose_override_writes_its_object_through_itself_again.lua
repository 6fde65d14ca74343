-- A file stream whose add_variant writes the object through the stream again
-- before writing the value itself, for an object that holds an array 30
-- levels deep: the recursion ends at Lua's limit of nested calls, the error
-- goes back once, and nothing after a failed write asks the stream again.
local fa = FileAccess:create()
fa:open('values.bin', FileAccess.WRITE)
local S = Lua__Serializer_File(fa)
local o = IAPIData()
local t = {}
local c = t
for i = 1, 30 do
	c[1] = {}
	c = c[1]
end
c[1] = 1
o:set('deep', t)
local calls = 0
S:tolua__set_instance({ add_variant = function(self, v)
	calls = calls + 1
	o:serialize(S, 0xFFFFFFFF)
	S:Serializer_File__add_variant(v)
end })
local ok, err = pcall(o.serialize, o, S, 0xFFFFFFFF)
fa:close()
local vf = VariantFile()
vf:set('o', o)
-- (a value of nested calls, not of the ones repeated for each element)
print('raised ' .. tostring(not ok) .. ', asked ' .. (calls <= 1000 and 'within the nesting' or tostring(calls)) ..
		', went on ' .. vf:save('b.bin'))
