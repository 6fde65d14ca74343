-- A ball resting on a floor, both owned by a script object whose collision report
-- deletes the world that is reporting.
local w = Physics()
local floor = StaticBody(ConvexPolygonVolume(Vector3(5, 0.5, 5)))
local m = Matrix4()
m:set_translation(Vector3(0, -0.5, 0))
floor:teleport(m)
local ball = RigidBody(SphereVolume(0.5), 1)
m = Matrix4()
m:set_translation(Vector3(0, 0.45, 0))
ball:set_transform(m)
local owner = Lua__IAPI()
owner:tolua__set_instance({
	set = function() end,
	get = function() end,
	get_property_list = function() end,
	call = function(self, name)
		if tostring(name) == 'collision_notify' then
			w:delete()
		end
	end,
})
ball:set_owner(owner)
floor:set_owner(owner)
w:register_body(floor)
w:register_body(ball)
for i = 1, 5 do
	w:process(1 / 60)
end
print('bodies ' .. w:get_body_list_count())
