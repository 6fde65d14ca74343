-- The scene of ScriptSpatial.ACaughtErrorThatLeavesARenderLeavesTheNextRenderWhole: two objects in view with both callbacks, a scene slot and fog; round() renders once and says which callbacks ran how often.
a = indexer:create_spatial_object()
b = indexer:create_spatial_object()
seen = {}
local function counter(name) return function() seen[name] = (seen[name] or 0) + 1 end end
a:set_visible_callback(counter('a visible')) b:set_visible_callback(counter('b visible'))
a:set_draw_callback(counter('a draw')) b:set_draw_callback(counter('b draw'))
a:set_AABB(box(0, 0, -10)) b:set_AABB(box(3, 0, -10))
receiver = {} receiver.scene = counter('scene')
indexer.render_scene_signal:connect(receiver, 'scene')
indexer:set_fog(Renderer.FOG_EXP, 0.5, 1, 50, 0, Color(1, 2, 3, 255), Renderer.SRC_FOG_COORD)
function round()
  seen = {}
  indexer:render()
  local parts = {}
  for _, k in ipairs({ 'a visible', 'b visible', 'scene', 'a draw', 'b draw' }) do parts[#parts + 1] = k .. ' ' .. (seen[k] or 0) end
  return table.concat(parts, ', ')
end
