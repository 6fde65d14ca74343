-- The world of ScriptPhysicsSteps.AStepUnwoundByAnErrorLeavesTheWorldAsItFoundIt
-- and ARegistrationUnwoundByAnErrorLeavesNoEntryBehind: a floor and three
-- script spheres resting on it whose contacts reach their notify_contact; the
-- first (the visitor) leaves the world from its notify_contact when asked to.
-- armed_round runs one step with the n-th finaliser or growing allocation
-- raising; check_round then steps a new sphere far from the rest.
DT = 1 / 60
world = Physics()
floor = StaticBody(ConvexPolygonVolume(Vector3(0.5, 5, 5)))
local m = Matrix4() m:set_translation(Vector3(0, -0.5, 0)) floor:teleport(m)
world:register_body(floor)
CONTACTS, LEAVE = 0, false

-- The body of each instance (the override's self is the instance): a global
-- table, so that no instance holds its own body and every one can go.
BODIES = {}
local function sphere(z, on_contact)
	local s = Lua__RigidBody(SphereVolume(0.5), 1)
	local instance = {
		notify_contact = function(self, other, point, normal)
			CONTACTS = CONTACTS + 1
			if on_contact then on_contact(BODIES[self]) end
			BODIES[self]:unfreeze(false)
		end,
		integrate_forces = function(self, dt) BODIES[self]:RigidBody__integrate_forces(dt) end,
	}
	BODIES[instance] = s
	s:tolua__set_instance(instance)
	local p = Matrix4() p:set_translation(Vector3(0, 0.5, z)) s:set_transform(p)
	world:register_body(s)
	return s
end
visitor = sphere(-3, function(body)
	if LEAVE then
		LEAVE = false
		world:remove_body(body)
	end
end)
spheres = { visitor, sphere(0), sphere(3) }
-- Pairs are made at the end of a step: the first one finds the floor. The
-- visitor joins the world in each check_round.
world:process(DT)
world:remove_body(visitor)

-- Armed inside the pcall, so that no error of the arming's own tail is left uncaught.
local function armed_step(arm, n)
	_G[arm](n)
	world:process(DT)
end

function armed_round(arm, n)
	LEAVE = true
	OK, ERR = pcall(armed_step, arm, n)
	FIRED = disarm_countdown()
	LEAVE = false
	-- Whatever the step reached, the visitor is out of the world now.
	world:remove_body(visitor)
end

function check_round()
	local before = world:get_body_list_count()
	local probe = RigidBody(SphereVolume(0.5), 1)
	local p = Matrix4() p:set_translation(Vector3(20, 10, 0)) probe:set_transform(p)
	world:register_body(probe)
	local added = world:get_body_list_count()
	world:process(DT)
	world:process(DT)
	local v, y = probe:get_linear_velocity().y, probe:get_transform():get_translation().y
	world:remove_body(probe)
	local after = world:get_body_list_count()
	-- The visitor back for the next round, paired with the floor again.
	world:register_body(visitor)
	p = Matrix4() p:set_translation(Vector3(0, 0.5, -3)) visitor:set_transform(p)
	visitor:reset_velocity()
	world:process(DT)
	return string.format("%d %d %d %.5f %.5f %d", before, added, after, v, y, world:get_body_list_count())
end

local function armed_register(arm, n, probe)
	_G[arm](n)
	world:register_body(probe)
end

-- A script sphere registered with the n-th finaliser or growing allocation
-- raising, then removed and deleted, and the world stepped: the world holds
-- as many bodies as before.
function armed_registration(arm, n)
	local before = world:get_body_list_count()
	local probe = Lua__RigidBody(SphereVolume(0.5), 1)
	-- (no override: every hook of the probe still looks for one)
	probe:tolua__set_instance({})
	local p = Matrix4() p:set_translation(Vector3(-20, 10, 0)) probe:set_transform(p)
	OK, ERR = pcall(armed_register, arm, n, probe)
	FIRED = disarm_countdown()
	world:remove_body(probe)
	probe:delete()
	world:process(DT)
	return world:get_body_list_count() - before
end
