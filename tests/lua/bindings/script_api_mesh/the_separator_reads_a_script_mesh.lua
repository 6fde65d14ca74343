-- The script of ScriptMesh.TheSeparatorReadsAScriptMesh.
volume = Lua__TriangleMeshVolume()
volume:set('triangles', { 0, 0, 1, 0, 2, 1, 2, 0, 1 })
count, points = volume:TriangleMeshVolume__get_support(Vector3(0, 0, 1), Matrix4())
