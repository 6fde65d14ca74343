-- The scene of ScriptContentNodes.ACaughtErrorInACommitIntoAScriptSurfaceLeavesTheToolWhole: a script renderer whose surfaces are script surfaces that keep the vertex count they are made with; round() commits the test's tool (commit_tool) and answers the count its surface was made with.
made = nil
renderer = Lua__Renderer()
renderer:tolua__set_instance({
  create_surface = function(self)
    local s = Lua__Surface()
    s:tolua__set_instance({
      create = function(self, primitive, format, flags, length) made = length end,
      set_array = function(self, kind, array) end,
      set_material = function(self, material) end,
    })
    return s
  end,
})
function round()
  made = nil
  commit_tool()
  return tostring(made)
end
