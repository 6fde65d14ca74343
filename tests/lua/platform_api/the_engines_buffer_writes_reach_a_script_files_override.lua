-- The script of PlatformApi.TheEnginesBufferWritesReachAScriptFilesOverride.
written = {}
sf = Lua__FileAccessMemory()
sf:tolua__set_instance({ store_buffer = function(self, bytes, length) written[#written + 1] = bytes:gsub('%z', '0') .. ':' .. length end })
