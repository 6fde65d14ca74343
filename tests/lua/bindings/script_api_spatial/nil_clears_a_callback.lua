-- The script of ScriptSpatial.NilClearsACallback.
a = indexer:create_spatial_object()
a:set_draw_callback(function() note('drawn') end)
a:set_draw_callback(nil)
a:set_AABB(box(0, 0, -10))
indexer:render()
