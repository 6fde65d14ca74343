-- Objects the engine hands a script under a base class once the script's own userdata is gone, and the cast of a case: its class name after the cast, or the refusal.
local boxes = {}
local found = {}

-- The frame made, in a box, read back as the box's first child (a GUI::Frame).
function as_frame(frame)
	local box = GUI.VBoxContainer()
	boxes[#boxes + 1] = box
	box:add_frame(frame)
	frame = nil
	collectgarbage()
	collectgarbage()
	return box:first_child():get()
end

-- A body made with new, in a world, found again by a segment (a PhysicsBody).
function as_body(body)
	local world = Physics()
	world:register_body(body)
	body = nil
	collectgarbage()
	collectgarbage()
	local hit = world:intersect_segment(Vector3(0, 5, 0), Vector3(0, -5, 0), Vector3(), Vector3())
	found[#found + 1] = { world = world, body = hit }
	return hit
end

function cast_case(object, type)
	local ok, cast = pcall(tolua.cast, object, type)
	if not ok then
		return 'refused: ' .. string.gsub(cast, '^.-tolua%.cast: ', '')
	end
	return tolua.type(cast)
end

-- The worlds let go of the bodies found, and Lua frees them.
function release_bodies()
	for _, f in ipairs(found) do
		f.world:remove_body(f.body)
		tolua.takeownership(f.body)
	end
	found = {}
	collectgarbage()
	collectgarbage()
end
