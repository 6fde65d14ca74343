-- The script of ScriptContentNodes.AScriptMeshNodeAnswersItsOwnGettersAndReachesTheEngines.
mesh = Lua__MeshNode() seen = 0
mesh:tolua__set_instance({ get_billboard = function(self) seen = seen + 1 return true end,
  get_bone_name = function(self) return 'script ' .. mesh:MeshNode__get_bone_name() end })
mesh:set_bone_name('arm')
ok = table.concat({ tostring(mesh:get('billboard')), mesh:get('bone_name'), tostring(mesh:MeshNode__get_billboard()),
  seen }, ' ')
