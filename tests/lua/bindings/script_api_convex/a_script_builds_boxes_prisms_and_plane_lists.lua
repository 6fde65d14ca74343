-- The script of ScriptConvex.AScriptBuildsBoxesPrismsAndPlaneLists.
box = ConvexPolygonVolume(Vector3(1, 2, 3))
prism = ConvexPolygonVolume(3, 1, 2)
tetra = ConvexPolygonVolume({ Plane(Vector3(-1, 0, 0), 0), Plane(Vector3(0, -1, 0), 0), Plane(Vector3(0, 0, -1), 0),
  Plane(Vector3(0.57735027, 0.57735027, 0.57735027), 0.57735027) }, 4)
