-- The script of ScriptPhysics.NonFiniteValuesFromScriptsAreRefused.
body = RigidBody(SphereVolume(1), 4)
body:set_linear_velocity(Vector3(1, 2, 3))
body:set_angular_velocity(Vector3(0, 1, 0))
