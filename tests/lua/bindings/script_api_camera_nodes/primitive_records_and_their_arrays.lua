-- The script of ScriptCameraNodes.PrimitiveRecordsAndTheirArrays.
p = PrimitiveListNode() pr = PrimitiveListNode.Primitive()
pr.points = 2 pr.vertices[0] = Vector3(-1, 0, 0) pr.vertices[1] = Vector3(0, 3, 0)
pr.use_colors = true pr.colors[3] = Color(1, 2, 3, 4) pr.uvs[7] = 0.5
p:add_primitive(pr)
pr.vertices[1] = Vector3(100, 100, 100)
