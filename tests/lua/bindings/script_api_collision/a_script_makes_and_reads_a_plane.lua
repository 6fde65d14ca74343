-- The script of ScriptCollision.AScriptMakesAndReadsAPlane.
ground = PlaneVolume()
wall = PlaneVolume(Plane(Vector3(1, 0, 0), 3))
count, points = wall:get_support(Vector3(-1, 0, 0), Matrix4())
