-- The script of ScriptStreamTest.AStreamKeepsItsFileAlive.
local bytes = DVector_Uint8_()
for i = 1, 4 do bytes:push_back(64 + i) end
local f = FileAccessMemory()
assert(f:open(bytes, FileAccess.READ) == OK)
d = Deserializer_File(f)
f = nil bytes = nil
for i = 1, 6 do collectgarbage('collect') end
result = d:get_uint8_array(4)
