-- The script of ScriptConvex.TheSeparatorReadsAScriptPolyhedron.
volume = Lua__ConvexPolygonVolume(Vector3(0.5, 0.5, 0.5))
count, points = volume:ConvexPolygonVolume__get_support(Vector3(0, 0, 1), Matrix4())
asked = 0
volume:tolua__set_instance({
  get_support = function(self, dir, m, first, max)
    asked = asked + 1
    first.x, first.y, first.z = 0.5, 0, 0
    return 1
  end,
})
