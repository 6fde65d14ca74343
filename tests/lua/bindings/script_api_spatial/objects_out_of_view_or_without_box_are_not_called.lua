-- The script of ScriptSpatial.ObjectsOutOfViewOrWithoutBoxAreNotCalled.
a = indexer:create_spatial_object()
a:set_visible_callback(function() note('a') end)
b = indexer:create_spatial_object()
b:set_visible_callback(function() note('b') end)
b:set_AABB(box(0, 0, 10))
indexer:render()
b:set_AABB(box(0, 0, -50))
indexer:render()
