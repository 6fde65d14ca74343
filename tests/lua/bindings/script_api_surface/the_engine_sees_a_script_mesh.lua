surface:set_array(Surface.ARRAY_VERTEX, @vertices@)
mesh = Lua__Mesh()
mesh:tolua__set_instance({
  get_surface_count = function(self) return 2 end,
  get_surface = function(self, i) if i == 1 then return surface end return nil end,
})
base_box = mesh:Mesh__get_AABB()
