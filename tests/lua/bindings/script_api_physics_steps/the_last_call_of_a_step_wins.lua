-- The script of ScriptPhysicsSteps.ARemovalAndARegistrationInOneStepEndAsTheLastSays:
-- a ball resting on a floor, whose first contact makes the calls of CALLS on
-- the bodies their globals name ("remove ball", "register floor", ...), one
-- after another.
world = Physics()
floor = StaticBody(ConvexPolygonVolume(Vector3(0.5, 5, 5)))
local m = Matrix4() m:set_translation(Vector3(0, -0.5, 0)) floor:teleport(m)
extra = RigidBody(SphereVolume(0.5), 1)
m = Matrix4() m:set_translation(Vector3(20, 10, 0)) extra:set_transform(m)
ball = Lua__RigidBody(SphereVolume(0.5), 1)
m = Matrix4() m:set_translation(Vector3(0, 0.5, 0)) ball:set_transform(m)
handled = false
ball:tolua__set_instance({
	notify_contact = function(self, other, point, normal)
		if not handled then
			handled = true
			for call, name in CALLS:gmatch("(%a+) (%a+)") do
				world[call .. "_body"](world, _G[name])
			end
		end
		ball:unfreeze(false)
	end,
})
world:register_body(floor)
world:register_body(ball)
for i = 1, 120 do world:process(1 / 60) end
return string.format("%s %d %.2f", tostring(handled), world:get_body_list_count(), ball:get_transform():get_translation().y)
