-- A script watches the broad phase "bp" make its pairs while a sphere of radius 1 moves in at x = 1.5.
made = {}
local watcher = {}
function watcher:on_pair(pair)
  made[#made + 1] = tolua.type(pair)
end
connection = bp.narrow_pair_created_signal:connect(watcher, 'on_pair')

local m = Matrix4()
m:set_translation(Vector3(1.5, 0, 0))
body = RigidBody(SphereVolume(1), 1)
body:set_transform(m)
bp:register_body(body)
bp:pre_process(0.02)
bp:process(0.02)
first_step = #made

-- Disconnected, the handler hears nothing of the pairs made again.
bp.narrow_pair_created_signal:disconnect(connection)
bp:clear_narrow_pair_list()
bp:pre_process(0.02)
bp:process(0.02)
