-- The script of ScriptSpatial.ACallbackThatFailsDoesNotStopTheRender.
a = indexer:create_spatial_object()
a:set_visible_callback(function() error('broken') end)
a:set_draw_callback(function() note('drawn') end)
a:set_AABB(box(0, 0, -10))
indexer:render()
