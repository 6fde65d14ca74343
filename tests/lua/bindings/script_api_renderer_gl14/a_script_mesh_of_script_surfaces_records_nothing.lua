-- The script of ScriptRendererGL14.AScriptMeshOfScriptSurfacesRecordsNothing.
mesh = Lua__Mesh()
mesh:tolua__set_instance({
  get_surface_count = function(self) return 1 end,
  get_surface = function(self, i) return Lua__Surface() end,
})
