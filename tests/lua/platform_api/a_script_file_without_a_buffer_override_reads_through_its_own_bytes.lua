-- The script of PlatformApi.AScriptFileWithoutABufferOverrideReadsThroughItsOwnBytes.
mf = Lua__FileAccessMemory()
local bytes = DVector_Uint8_()
for _, b in ipairs({ 1, 2, 3 }) do bytes:push_back(b) end
mf:open(bytes, FileAccess.READ)
mf:tolua__set_instance({})
