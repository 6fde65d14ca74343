-- The script of ScriptPill.AScriptQueriesAPlacedPill.
pill = PillVolume(2, 0.5)
m = Matrix4() m:set_translation(Vector3(10, 0, 0))
count, points = pill:get_support(Vector3(1, 0, 0), m)
one, point = pill:get_support(Vector3(1, 0, 0), m, 1)
lo, hi = pill:project_range(Vector3(0, 1, 0), m, 0, 0)
p, n = Vector3(), Vector3()
hit = pill:intersect_segment(m, Vector3(5, 0, 0), Vector3(15, 0, 0), p, n)
