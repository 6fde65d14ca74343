-- A body registered with the broad phase of a world stays while that broad phase does, and goes with the world.
function make()
	world = Physics()
	local phase = world:get_broad_phase()
	body = RigidBody(SphereVolume(1), 1)
	phase:register_body(body)
end
kept_names = { 'body' }
function drop()
	body = nil
end
function use()
	local phase = world:get_broad_phase()
	phase:pre_process(0.1)
	phase:process(0.1)
	result = phase:intersect_segment(Vector3(0, 5, 0), Vector3(0, -5, 0), Vector3(), Vector3(), PhysicsBody.FLAGS_ALL) ~= nil
end
function free()
	world:delete()
	world = nil
end
