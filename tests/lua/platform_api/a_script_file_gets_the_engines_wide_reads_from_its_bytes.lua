-- The script of PlatformApi.AScriptFileGetsTheEnginesWideReadsFromItsBytes.
data = 'ABCD'
sf = Lua__FileAccess()
local pos = 0
sf:tolua__set_instance({
  get_8 = function(self) pos = pos + 1 return string.byte(data, pos) or 0 end,
  eof_reached = function(self) return pos >= #data end,
})
wide = sf:get_16()
rest = sf:FileAccess__get_buffer(2)
