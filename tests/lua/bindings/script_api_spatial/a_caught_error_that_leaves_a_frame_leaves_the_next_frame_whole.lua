-- The scene of ScriptSpatial.ACaughtErrorThatLeavesAFrameLeavesTheNextFrameWhole: a loop whose script hears its events, a node processed each frame that moves a child whose matrix events a slot hears, and a current camera that sees an object with a visible callback; round() queues two events of its own, runs one frame and draws it, and says how many of its events were heard, how many events were ever heard twice, and what else was heard how often.
loop = Lua__SceneMainLoop:new()
heard = {}
local function hear(name) heard[name] = (heard[name] or 0) + 1 end
serial, times_heard = 0, {}
loop:tolua__set_instance({ event_user = function(self, ev)
  local k = ev.key.scancode
  times_heard[k] = (times_heard[k] or 0) + 1
end })
loop:set_process_flags(Node.MODE_FLAG_GAME)
root = SceneNode()
mover = DummyNode() child = DummyNode() mover:add_child(child) root:add_child(mover)
camera = CameraNode() root:add_child(camera)
receiver = {}
function receiver:processed(kind, t) hear('processed') child:set_local_matrix(Matrix4()) end
function receiver:changed(e) if e == Node.EVENT_MATRIX_CHANGED then hear('matrix') end end
mover.process_signal:connect(receiver, 'processed')
child.event_signal:connect(receiver, 'changed')
mover:set_process_flags(Node.MODE_FLAG_GAME + Node.CALLBACK_FLAG_NORMAL)
loop:set_scene_tree(root)
camera:set_as_current()
seen = indexer:create_spatial_object()
seen:set_visible_callback(function() hear('visible') end)
seen:set_AABB(box(0, 0, -10))
function round()
  heard = {}
  local first = serial + 1
  for i = 1, 2 do
    serial = serial + 1
    local ev = InputEvent() ev.type = InputEvent.KEY ev.key.scancode = serial
    loop:event(ev)
  end
  loop:iteration(1 / 60)
  loop:draw()
  -- (Events an earlier frame left queued, when it ended before taking them, come first.)
  local own, twice = 0, 0
  for k = first, serial do if times_heard[k] then own = own + 1 end end
  for _, times in pairs(times_heard) do if times > 1 then twice = twice + 1 end end
  local parts = { 'own events ' .. own, 'heard twice ' .. twice }
  for _, k in ipairs({ 'processed', 'matrix', 'visible' }) do parts[#parts + 1] = k .. ' ' .. (heard[k] or 0) end
  return table.concat(parts, ', ')
end
