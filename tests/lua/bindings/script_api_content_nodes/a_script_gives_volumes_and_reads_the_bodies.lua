-- The script of ScriptContentNodes.AScriptGivesVolumesAndReadsTheBodies.
col = CollisionNode()
ok = tostring(col:get_static_body() == nil)
col:set_volume(SphereVolume(2)) col:set_friction(1) col:set_bounce(0.5)
col:set('flags', 6)
rb = RigidBodyNode() rb:set_mass(4) rb:set_volume(SphereVolume(1))
ok = table.concat({ ok, tostring(col:get_static_body() ~= nil), col:get_friction(), col:get_bounce(),
  col:get_static_body():get_flags(), rb:get_mass(), rb:get_rigid_body():get_mass(),
  col:get_volume():get_type() }, ' ')
