-- The script of ScriptPhysics.AScriptBodyOverridesTheEnginesOperations.
body = Lua__RigidBody(SphereVolume(1), 1)
body:tolua__set_instance({
  get_friction = function(self) return 0.25 end,
  get_linear_velocity = function(self) return Vector3(5, 0, 0) end,
})
for i = 1, 10 do body:update_freeze(0.1) end
other = Lua__RigidBody(SphereVolume(1), 1)
for i = 1, 10 do other:update_freeze(0.1) end
