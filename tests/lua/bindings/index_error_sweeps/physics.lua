-- The world swept by sweep.lua: script spheres resting on a floor, whose
-- contact reports take a peer out of the world (once a round each) while a
-- step runs. The world's count of bodies is what the script registered and
-- took out; each body leaves and comes back once more afterwards.

local DT = 1 / 60
local SPHERES = 4

scenarios = {}

scenarios["a world stepped while its bodies' reports take peers out"] = function()
	local world = Physics()
	local floor = StaticBody(ConvexPolygonVolume(Vector3(0.5, 20, 20)))
	local m = Matrix4()
	m:set_translation(Vector3(0, -0.5, 0))
	floor:teleport(m)
	world:register_body(floor)
	-- (filled first: a store into them allocates nothing)
	local bodies, inside, leaves = {}, {}, {}
	for i = 1, SPHERES do
		bodies[i], inside[i], leaves[i] = false, false, false
	end
	local instances = {}
	for i = 1, SPHERES do
		local s = Lua__RigidBody(SphereVolume(0.5), 1)
		local instance = {
			notify_contact = function(self, other, point, normal)
				local peer = leaves[i]
				if peer and inside[peer] then
					leaves[i] = false
					world:remove_body(bodies[peer])
					inside[peer] = false
				end
				bodies[i]:unfreeze(false)
			end,
			integrate_forces = function(self, dt) bodies[i]:RigidBody__integrate_forces(dt) end,
		}
		instances[i] = instance
		s:tolua__set_instance(instance)
		local p = Matrix4()
		p:set_translation(Vector3(2 * i - SPHERES, 0.5, 0))
		s:set_transform(p)
		bodies[i] = s
		world:register_body(s)
		inside[i] = true
	end
	world:process(DT)
	local function registered()
		local n = 1 -- the floor
		for i = 1, SPHERES do
			if inside[i] then
				n = n + 1
			end
		end
		return n
	end
	return {
		round = function()
			for i = 1, SPHERES, 2 do
				leaves[i] = i + 1
			end
			world:process(DT)
		end,
		walk = function() return world:get_body_list_count() .. " bodies" end,
		lookup = function() return registered() .. " bodies" end,
		after = function()
			for i = 1, SPHERES do
				leaves[i] = false
			end
			-- each body out and back in, one at a time: the count follows
			for i = 1, SPHERES do
				local before, was_inside = world:get_body_list_count(), inside[i]
				if was_inside then
					world:remove_body(bodies[i])
					inside[i] = false
					assert(world:get_body_list_count() == before - 1, "a body taken out is still counted")
				end
				world:register_body(bodies[i])
				inside[i] = true
				local want = was_inside and before or before + 1
				assert(world:get_body_list_count() == want, "a body taken out and back in makes " .. world:get_body_list_count())
			end
			world:process(DT)
		end,
		done = function()
			for i = 1, SPHERES do
				if inside[i] then
					world:remove_body(bodies[i])
				end
			end
			world:remove_body(floor)
			world:delete()
			-- (the instances' hooks reach the bodies through this table: the
			-- bodies hold their instances, so it must let go of them)
			for i = 1, SPHERES do
				bodies[i] = false
			end
		end,
	}
end
