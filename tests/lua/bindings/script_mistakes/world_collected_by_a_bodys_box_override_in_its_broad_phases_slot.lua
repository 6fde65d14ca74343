-- A world that no script holds any more, collected by a body's box override
-- while its broad phase's slot asks for the box: it goes once the slot has ended.
local b = Lua__RigidBody(SphereVolume(1), 1)
local asked = 0
local function add_world()
	local w = Physics()
	w:register_body(b)
end
add_world()
b:tolua__set_instance({
	get_aabb = function(self)
		asked = asked + 1
		collectgarbage()
		collectgarbage()
		return b:RigidBody__get_aabb()
	end,
})
b:set_linear_velocity(Vector3(1, 0, 0))
b:integrate_velocities(0.1)
local during = asked
collectgarbage()
collectgarbage()
-- (a world that is gone no longer asks the moved body for its box)
b:integrate_velocities(0.1)
print('asked ' .. during .. ', then ' .. asked)
