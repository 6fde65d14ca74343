-- The script of ScriptPhysics.ScriptMistakesRaiseErrors.
body = RigidBody(SphereVolume(1), 1)
body:delete()
ok, err = pcall(function() return body:get_mass() end)
