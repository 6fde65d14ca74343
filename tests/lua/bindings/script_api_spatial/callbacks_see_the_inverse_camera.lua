-- The script of ScriptSpatial.CallbacksSeeTheInverseCamera.
a = indexer:create_spatial_object()
a:set_draw_callback(function(data) note(data.inv_camera_matrix:get(3, 2)) end)
a:set_AABB(box(0, 0, -10))
indexer:render()
