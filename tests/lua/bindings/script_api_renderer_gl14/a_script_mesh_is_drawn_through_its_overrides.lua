-- The script of ScriptRendererGL14.AScriptMeshIsDrawnThroughItsOverrides.
surface = r:create_surface()
surface:create(Surface.PRIMITIVE_POINTS, Surface.FORMAT_ARRAY_VERTEX, 0, 1)
mesh = Lua__Mesh()
mesh:tolua__set_instance({
  get_surface_count = function(self) return 3 end,
  get_surface = function(self, i) if i ~= 1 then return surface end return nil end,
})
