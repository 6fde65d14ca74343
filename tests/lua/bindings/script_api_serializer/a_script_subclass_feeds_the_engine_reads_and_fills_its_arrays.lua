-- The script of ScriptStreamTest.AScriptSubclassFeedsTheEngineReadsAndFillsItsArrays.
local bytes = { 10, 20, 30, 300 }
d = Lua__Deserializer()
d:tolua__set_instance({
  get_uint8 = function(self) return table.remove(bytes, 1) end,
  get_float = function(self) return 0.5 end,
  get_uint8_array = function(self, room, n) for i = 1, n do room[i] = i * 2 end end,
  get_uint16_array = function(self, room, n) return { 7, 8 } end,
  get_double_array = function(self, room, n) return 'not numbers' end,
  get_variant = function(self, old) return 'read' end,
})
local c = d:get_color()
result = c.r .. ',' .. c.g .. ',' .. c.b .. ',' .. c.a
