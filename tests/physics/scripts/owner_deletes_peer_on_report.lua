-- A ball whose owner deletes the floor, and so the other records of the step, from its collision report.
local world = Physics()
local floor = StaticBody(ConvexPolygonVolume(Vector3(0.5, 5, 5)))
local m = Matrix4()
m:set_translation(Vector3(0, -0.5, 0))
floor:teleport(m)
deleted = 0
reports = 0
local owner = Lua__IAPI()
owner:tolua__set_instance({
	set = function(self, path, value) end,
	get = function(self, path) return nil end,
	get_property_list = function(self, list) end,
	call = function(self, method, args)
		if tostring(method) == "collision_notify" then
			reports = reports + 1
			if floor then
				floor:delete()
				floor = nil
				deleted = deleted + 1
			end
		end
	end,
})
local ball = Lua__RigidBody(ConvexPolygonVolume(Vector3(0.5, 0.5, 0.5)), 1)
ball:tolua__set_instance({ needs_collision_notify_even_if_peer_is_null = function(self) return true end })
ball:set_owner(owner)
m = Matrix4()
m:set_translation(Vector3(0, 0.45, 0))
ball:set_transform(m)
world:register_body(floor)
world:register_body(ball)
for i = 1, 60 do
	world:process(1 / 60)
end
result = string.format("deleted %d reports %d bodies %d below %s", deleted, reports, world:get_body_list_count(),
	tostring(ball:get_transform():get_translation().y < 0))
