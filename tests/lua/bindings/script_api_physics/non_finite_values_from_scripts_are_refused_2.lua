-- The script of ScriptPhysics.NonFiniteValuesFromScriptsAreRefused.
body:set_linear_velocity(Vector3(0/0, 0, 0))
body:set_angular_velocity(Vector3(0, 1/0, 0))
body:set_mass(0/0)
body:set_mass(-1/0)
