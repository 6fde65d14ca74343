light = Lua__Light()
light:tolua__set_instance({
  mode = Light.MODE_POINT, range = 8,
  get_mode = function(self) return self.mode end,
  set_range = function(self, r) self.range = r * 2 end,
  get_range = function(self) return self.range end,
  get_diffuse = function(self) return Color(7, 8, 9, 10) end,
  get_matrix = function(self) return @matrix@ end,
  get = function(self, path) return path == 'range' and self.range or nil end,
  set = function(self, path, value) end,
  get_property_list = function(self, list) list:push_back(IAPI.PropertyInfo(Variant.REAL, 'range')) end,
})
