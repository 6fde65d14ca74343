-- Thirty script balls on a floor, each stepping its own world again from its
-- force override (refused) and then running a full collection, every step.
local w = Physics()
local floor = StaticBody(ConvexPolygonVolume(Vector3(5, 0.5, 5)))
local m = Matrix4()
m:set_translation(Vector3(0, -0.5, 0))
floor:teleport(m)
w:register_body(floor)
for i = 1, 30 do
	local b = Lua__RigidBody(SphereVolume(0.5), 1)
	b:tolua__set_instance({
		integrate_forces = function(self, dt)
			w:process(dt)
			collectgarbage()
			b:RigidBody__integrate_forces(dt)
		end,
	})
	m = Matrix4()
	m:set_translation(Vector3((i % 6) * 0.9 - 2.5, 0.45 + math.floor(i / 6) * 0.9, 0))
	b:set_transform(m)
	w:register_body(b)
end
for i = 1, 30 do
	w:process(1 / 60)
end
print('bodies ' .. w:get_body_list_count())
