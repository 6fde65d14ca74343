-- The script of ScriptContentNodes.AScriptConfiguresAMeshNodeThroughItsFunctionsAndProperties.
mesh = MeshNode()
mesh:set_bone_name('hand') mesh:set_billboard(true) mesh:set_parent_in_place(false)
mesh:set_huge_AABB(true) mesh:set_use_skeleton_node(true)
local box = mesh:get_local_AABB()
ok = table.concat({ mesh:get('bone_name'), tostring(mesh:get('billboard')), tostring(mesh:get('parent_in_place')),
  tostring(mesh:get('use_skeleton_node')), box.pos.x, box.size.y, tostring(mesh:get_mesh() == nil) }, ' ')
