log = {}
local function note(kind) return function(self, v, n) log[#log + 1] = kind .. '=' .. v .. (n and ('/' .. n) or '') end end
s = Lua__Serializer()
s:tolua__set_instance({
  add_uint8 = note('u8'), add_float = note('f'), add_double = note('d'),
  add_uint8_array = note('u8s'),
  add_uint16_array = function(self, t, n) log[#log + 1] = 'u16s=' .. table.concat(t, ',') .. '/' .. n end,
})
function logged() local r = table.concat(log, ' ') log = {} return r end
