-- The scene of the merge cases of ScriptContentNodes: a script renderer whose surfaces are script surfaces, and a mesh node over a script mesh of the two surfaces `first` and `second` (whose ask number `no_surface_at` answers nil instead); round() merges them into a new surface and says how many arrays reached it and how many surfaces the mesh was given.
arrays, added, asks, no_surface_at = 0, 0, 0, 0
mesh = MeshNode()
renderer = Lua__Renderer()
renderer:tolua__set_instance({
  create_surface = function(self)
    local s = Lua__Surface()
    s:tolua__set_instance({
      create = function(self) end,
      set_array = function(self, kind, array) arrays = arrays + 1 end,
      set_material = function(self, material) end,
    })
    return s
  end,
})
script_mesh = Lua__Mesh()
script_mesh:tolua__set_instance({
  get_surface_count = function(self) return 2 end,
  get_surface = function(self, i)
    asks = asks + 1
    if asks == no_surface_at then return nil end
    if i == 0 then return first end
    return second
  end,
  add_surface = function(self, s) added = added + 1 end,
})
mesh:set_mesh(script_mesh)
function round()
  arrays, added, asks = 0, 0, 0
  mesh:call('add_new_surface')
  return 'arrays ' .. arrays .. ', added ' .. added
end
