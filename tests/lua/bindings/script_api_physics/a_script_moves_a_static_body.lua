-- The script of ScriptPhysics.AScriptMovesAStaticBody.
body = StaticBody:new(SphereVolume(1))
body:teleport(Matrix4())
m = Matrix4() m:set_translation(Vector3(1, 0, 0))
body:set_transform(m)
body:integrate_changes(0.02)
during = body:get_linear_velocity().x
body:integrate_velocities(0.02)
