-- The script of ScriptEllipsoid.AScriptMakesAndReadsAnEllipsoid.
unit = EllipsoidVolume()
ellipsoid = EllipsoidVolume(Vector3(2, 1, 1))
m = Matrix4() m:set_translation(Vector3(10, 0, 0))
lo, hi = ellipsoid:project_range(Vector3(1, 0, 0), m, 0, 0)
count, points = ellipsoid:get_support(Vector3(0, 1, 0), m)
box = ellipsoid:compute_AABB(m)
p, n = Vector3(), Vector3()
hit = ellipsoid:intersect_segment(m, Vector3(0, 0, 0), Vector3(20, 0, 0), p, n)
