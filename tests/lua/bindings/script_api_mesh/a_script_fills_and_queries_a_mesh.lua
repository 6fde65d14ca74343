-- The script of ScriptMesh.AScriptFillsAndQueriesAMesh.
m = Matrix4() m:set_translation(Vector3(10, 0, 0))
p, n = Vector3(), Vector3()
hit = mesh:intersect_segment(m, Vector3(11, 0.5, 5), Vector3(11, 0.5, -5), p, n)
count, points = mesh:get_support(Vector3(1, 1, 0), m)
lo, hi = mesh:project_range(Vector3(1, 0, 0), m, 0, 0)
