-- The script of ScriptConvex.AScriptQueriesAPlacedBox.
box = ConvexPolygonVolume(Vector3(0.5, 0.5, 0.5))
m = Matrix4() m:set_translation(Vector3(10, 0, 0))
count, points = box:get_support(Vector3(0, 1, 0), m)
lo, hi = box:project_range(Vector3(1, 0, 0), m, 0, 0)
p, n = Vector3(), Vector3()
hit = box:intersect_segment(m, Vector3(12, 0, 0), Vector3(10, 0, 0), p, n)
