-- The script of ScriptSpatial.FunctionCallbacksRunInRenderOrder.
a = indexer:create_spatial_object()
a:set_visible_callback(function(data) note('visible') end)
a:set_draw_callback(function(data)
  note('draw ' .. tostring(data.frustum_planes:intersects_with_aabb(box(0, 0, -10))) ..
    ' ' .. tostring(data.frustum_planes:intersects_with_aabb(box(0, 0, 10))))
end)
a:set_AABB(box(0, 0, -10))
receiver = {} function receiver:scene() note('scene') end
indexer.render_scene_signal:connect(receiver, 'scene')
indexer:render()
