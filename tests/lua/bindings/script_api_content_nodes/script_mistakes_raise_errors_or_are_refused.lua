-- The script of ScriptContentNodes.ScriptMistakesRaiseErrorsOrAreRefused.
col = CollisionNode() col:set_volume(SphereVolume(1)) rb = RigidBodyNode() rb:set_volume(SphereVolume(1))
local old, old_rb = col:get_static_body(), rb:get_rigid_body()
col:set_volume(SphereVolume(2)) rb:set_volume(SphereVolume(2))
ok = tostring(pcall(function() return old:get_flags() end)) .. ' ' .. tostring(pcall(function() return old_rb:get_mass() end))
  .. ' ' .. col:get_static_body():get_flags()
