-- The script of ScriptConvex.AScriptFillsAnIndexListVolume.
made = ConvexPolygonVolume(4, { 3, 3, 3, 3 }, 6, 4)
corners = { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(0, 1, 0) }
for i = 1, 4 do made:set_vertex(i - 1, corners[i]) end
made:set_face_index(0, 0, 0) made:set_face_index(0, 1, 1) made:set_face_index(0, 2, 2)
made:set_edge_v1(0, 3) made:set_edge_v2(0, 0)
