-- The script of ScriptCollision.TheHookClassesReachTheEnginesOwnQueries.
sphere = Lua__SphereVolume(2)
count, points = sphere:SphereVolume__get_support(Vector3(0, 0, 1), Matrix4())
plane = Lua__PlaneVolume(Plane(Vector3(0, 1, 0), 1))
plane_count = plane:PlaneVolume__get_support(Vector3(0, -1, 0), Matrix4())
