-- A broad phase the script made keeps the bodies registered with it until it is deleted.
function make()
	phase = BroadPhase:create()
	body = RigidBody(SphereVolume(1), 1)
	phase:register_body(body)
end
kept_names = { 'body' }
function drop()
	body = nil
end
function use()
	phase:pre_process(0.1)
	phase:process(0.1)
	result = phase:intersect_segment(Vector3(0, 5, 0), Vector3(0, -5, 0), Vector3(), Vector3(), PhysicsBody.FLAGS_ALL) ~= nil
end
function free()
	phase:delete()
	phase = nil
end
