-- The script of ScriptPhysics.AScriptStepsARigidBody.
body = RigidBody(SphereVolume(0.5), 1)
body:set_linear_velocity(Vector3(2, 0, 0))
body:integrate_forces(0.5)
body:integrate_velocities(0.5)
