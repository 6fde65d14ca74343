-- The script of ScriptSurface.TheEngineSeesAScriptSurface.
surface = Lua__Surface()
surface:tolua__set_instance({
  get_primitive_type = function(self) return Surface.PRIMITIVE_TRIANGLES end,
  get_format = function(self) return Surface.FORMAT_ARRAY_VERTEX end,
  get_array_len = function(self) return 3 end,
  get_array = function(self, t) local v = Variant(Variant.REAL_ARRAY, 9) v:array_set_real(4, 7) return v end,
  get_AABB = function(self) return Rect3(Vector3(1, 2, 3), Vector3(4, 5, 6)) end,
  has_alpha = function(self) return true end,
  create = function(self, p, f, fl, n, i, custom) got = p .. ' ' .. f .. ' ' .. n .. ' ' .. i .. ' ' .. #custom
    .. ' ' .. string.byte(custom, 8) end,
  get_custom_array_format_flags = function(self, room) return { 9, 8, 7 } end,
})
