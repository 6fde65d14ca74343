-- The soak's game: a scene of 3,000 nodes, a world of 500 bodies and a GUI, of which 26 objects are replaced every frame.
local NODES, BODIES, GROUPS = 3000, 500, 30

world = Physics()
local root = Node()
root:set_name('root')
local groups = {}
for g = 1, GROUPS do
	local group = Node()
	group:set_name('group' .. g)
	root:add_child(group)
	groups[g] = { node = group, children = {} }
end
for i = 1, NODES do
	local group = groups[(i % GROUPS) + 1]
	local n = Node()
	n:set_name('n' .. i)
	group.node:add_child(n)
	group.children[#group.children + 1] = n
end

local floor = StaticBody(ConvexPolygonVolume(Vector3(50, 0.5, 50)))
world:register_body(floor)
local bodies = {}
local function new_body(i)
	local b = RigidBody(SphereVolume(0.25), 1)
	local m = Matrix4()
	m:set_translation(Vector3((i % 25) * 2 - 25, 1 + (i % 7), math.floor(i / 25) * 2 - 20))
	b:set_transform(m)
	world:register_body(b)
	return b
end
for i = 1, BODIES do
	bodies[i] = new_body(i)
end

local function new_panel(frame)
	local box = GUI.VBoxContainer()
	box:add_frame(GUI.Label('frame ' .. frame))
	box:add_frame(GUI.Label('bodies ' .. BODIES))
	return box
end
local panel = new_panel(0)

local frame = 0
-- One frame: 16 nodes, 6 bodies and a panel of 3 frames replaced, and the world stepped.
function soak_frame()
	frame = frame + 1
	for k = 1, 16 do
		local group = groups[((frame * 16 + k) % GROUPS) + 1]
		local slot = (frame + k) % #group.children + 1
		local old = group.children[slot]
		group.node:remove_child(old)
		local n = Node()
		n:set_name('n' .. frame .. '_' .. k)
		group.node:add_child(n)
		group.children[slot] = n
	end
	for k = 1, 6 do
		local i = (frame * 6 + k) % BODIES + 1
		world:remove_body(bodies[i])
		bodies[i] = new_body(i)
	end
	panel = new_panel(frame)
	world:process(1 / 60)
	return frame
end
