-- Bodies deleted from the other walks of a step: a ball's force override deletes the ball
-- after it, and its box override deletes a third ball while the broad phase searches.
local world = Physics()
local floor = StaticBody(ConvexPolygonVolume(Vector3(0.5, 5, 5)))
local m = Matrix4()
m:set_translation(Vector3(0, -0.5, 0))
floor:teleport(m)
local first = Lua__RigidBody(SphereVolume(0.5), 1)
local second = RigidBody(SphereVolume(0.5), 1)
local third = RigidBody(SphereVolume(0.5), 1)
deleted = 0
first:tolua__set_instance({
	integrate_forces = function(self, dt)
		if second then
			second:delete()
			second = nil
			deleted = deleted + 1
		end
		first:RigidBody__integrate_forces(dt)
	end,
	get_aabb = function(self)
		if third and deleted == 1 then
			third:delete()
			third = nil
			deleted = deleted + 1
		end
		return first:RigidBody__get_aabb()
	end,
})
local places = { { first, 0 }, { second, 0.9 }, { third, -0.9 } }
for _, p in ipairs(places) do
	m = Matrix4()
	m:set_translation(Vector3(p[2], 0.49, 0))
	p[1]:set_transform(m)
end
world:register_body(floor)
world:register_body(first)
world:register_body(second)
world:register_body(third)
for i = 1, 60 do
	world:process(1 / 60)
end
result = string.format("deleted %d bodies %d rests %s", deleted, world:get_body_list_count(),
	tostring(math.abs(first:get_transform():get_translation().y - 0.5) < 0.05))
