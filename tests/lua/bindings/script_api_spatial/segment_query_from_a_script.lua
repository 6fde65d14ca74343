-- The script of ScriptSpatial.SegmentQueryFromAScript.
light = r:create_light()
a = indexer:create_spatial_object() a:set_AABB(box(0, 0, 0)) a:set_owner(light)
b = indexer:create_spatial_object() b:set_AABB(box(10, 0, 0))
found = List_IAPIRef_()
indexer:get_objects_in_segment(Vector3(0, 0, -5), Vector3(0, 0, 5), found)
note(found:size())
indexer:get_objects_in_segment(Vector3(-5, 0, 0), Vector3(15, 0, 0), found)
note(found:size())
