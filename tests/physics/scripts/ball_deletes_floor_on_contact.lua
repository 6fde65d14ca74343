-- A ball whose contact override deletes the floor it lands on, in the middle of the world's step.
local world = Physics()
local floor = StaticBody(ConvexPolygonVolume(Vector3(0.5, 5, 5)))
local m = Matrix4()
m:set_translation(Vector3(0, -0.5, 0))
floor:teleport(m)
local ball = Lua__RigidBody(SphereVolume(0.5), 1)
deleted = 0
ball:tolua__set_instance({
	notify_contact = function(self, other, point, normal)
		if floor then
			floor:delete()
			floor = nil
			deleted = deleted + 1
		end
	end,
})
m = Matrix4()
m:set_translation(Vector3(0, 0.45, 0))
ball:set_transform(m)
world:register_body(floor)
world:register_body(ball)
for i = 1, 60 do
	world:process(1 / 60)
end
result = string.format("deleted %d bodies %d below %s", deleted, world:get_body_list_count(),
	tostring(ball:get_transform():get_translation().y < 0))
