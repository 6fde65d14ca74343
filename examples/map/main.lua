-- Shows a block map through a camera, with a ball that falls onto the blocks and comes to rest on them, until Escape or ten seconds.
-- The map is a 12 x 12 platform of blocks on floor 0 with a short wall on floor 1; the ball is a rigid body
-- that the scene loop's physics world steps, colliding with the map's own collision body.
-- Started with "snapshot", it steps the world four seconds at 60 steps a second, draws three frames, prints
-- where the ball rests and the colours of the frame's centre and corners, and ends; "snapshot X Y Z PITCH"
-- puts the camera at (X, Y, Z), looking down by PITCH degrees.
local WIDTH, HEIGHT = 320, 240
local SECONDS = 10
local COLUMNS, ROWS, FLOORS = 12, 12, 3
local BALL_RADIUS = 0.5
local DROP_FROM = Vector3(12.5, 9, 12.5)

-- This script's folder, from its chunk name (res://main.lua, or the path the
-- script was started by); the examples' shared folder lies beside it.
local HERE = string.match(debug.getinfo(1, "S").source, "^@?(.*/)") or ""
-- Chunk names leave off "res://"; a relative one lies under it.
if not HERE:find("^/") and not HERE:find("^%a+://") then HERE = "res://" .. HERE end
-- The window, snapshot and loop code is the examples' own, in ../shared.
local window = require(HERE .. "../shared/window.lua")
local snapshots = require(HERE .. "../shared/snapshot.lua")
local scene_loop = require(HERE .. "../shared/scene_loop.lua")
local translation = window.translation

local snapshot = arg[1] == "snapshot"

local main, renderer = window.open("kestrin map example", WIDTH, HEIGHT, not snapshot)

-- The loop first: its physics world takes the map's body when the map enters the scene.
-- Its options are filled in below, before it runs.
local options = { name = "map", seconds = SECONDS, renderer = renderer, background = Color(80, 80, 100, 255), frames = 3 }
local loop = scene_loop.new(options)

-- A block fills its cell: 2 x 2 around the cell's base centre and one floor
-- (2 units) high, as the far-view bundles draw it too.
local function block_mesh()
	local vertices = Variant(Variant.REAL_ARRAY, 36 * 3)
	local normals = Variant(Variant.REAL_ARRAY, 36 * 3)
	local n = 0
	-- Each face as four corners running clockwise seen from outside (the side
	-- the renderer draws), and its normal.
	local faces = {
		{ { 1, 0, 1 }, { 1, 2, 1 }, { 1, 2, -1 }, { 1, 0, -1 }, { 1, 0, 0 } },
		{ { -1, 0, -1 }, { -1, 2, -1 }, { -1, 2, 1 }, { -1, 0, 1 }, { -1, 0, 0 } },
		{ { 1, 2, -1 }, { 1, 2, 1 }, { -1, 2, 1 }, { -1, 2, -1 }, { 0, 1, 0 } },
		{ { 1, 0, 1 }, { 1, 0, -1 }, { -1, 0, -1 }, { -1, 0, 1 }, { 0, -1, 0 } },
		{ { -1, 0, 1 }, { -1, 2, 1 }, { 1, 2, 1 }, { 1, 0, 1 }, { 0, 0, 1 } },
		{ { 1, 0, -1 }, { 1, 2, -1 }, { -1, 2, -1 }, { -1, 0, -1 }, { 0, 0, -1 } },
	}
	for _, f in ipairs(faces) do
		for _, corner in ipairs({ 1, 2, 3, 1, 3, 4 }) do
			for axis = 1, 3 do
				vertices:array_set_real(n, f[corner][axis])
				normals:array_set_real(n, f[5][axis])
				n = n + 1
			end
		end
	end
	local surface = renderer:create_surface()
	surface:create(Surface.PRIMITIVE_TRIANGLES, Surface.FORMAT_ARRAY_VERTEX + Surface.FORMAT_ARRAY_NORMAL, 0, 36, Surface.NO_INDEX_ARRAY)
	surface:set_array(Surface.ARRAY_VERTEX, vertices)
	surface:set_array(Surface.ARRAY_NORMAL, normals)
	local material = renderer:create_material()
	material:set("color/diffuse", Color(200, 170, 110, 255))
	material:set("color/ambient", Color(200, 170, 110, 255))
	surface:set_material(material)
	local mesh = renderer:create_mesh()
	mesh:add_surface(surface)
	return mesh
end

-- One block theme, drawn and collided at each filled cell.
local data = Quorvel.MapData()
local block = Quorvel.FloorThemeModel()
block.floor_type = Quorvel.TYPE_BOX
block.lod_texture_index = 3
block.model = block_mesh()
block.volume = ConvexPolygonVolume({ Plane(Vector3(1, 0, 0), 1), Plane(Vector3(-1, 0, 0), 1), Plane(Vector3(0, 1, 0), 2),
	Plane(Vector3(0, -1, 0), 0), Plane(Vector3(0, 0, 1), 1), Plane(Vector3(0, 0, -1), 1) }, 6)
local BLOCK = data:add_floor(block)

-- Far blocks are drawn through bundles, coloured from the registry's atlas
-- of 16 x 16 tiles; the example paints its block's tile itself.
local atlas = Image(64, 64, Image.FORMAT_RGB)
for y = 0, 63 do
	for x = 0, 63 do
		atlas:put_pixel(x, y, Color(120, 110, 100, 255))
	end
end
for y = 0, 3 do
	for x = 12, 15 do
		atlas:put_pixel(x, y, Color(200, 170, 110, 255))
	end
end
data:get_floor_lod():load(atlas)

local map = Quorvel.Map(2, 2, FLOORS, COLUMNS, ROWS)
map:set_map_data(data)
local cell = Quorvel.Cell()
cell.floor_theme = BLOCK
for row = 0, ROWS - 1 do
	for column = 0, COLUMNS - 1 do
		map:set_cell(0, column, row, cell)
	end
end
for column = 2, 9 do
	map:set_cell(1, column, 2, cell)
end

local scene = SceneNode() scene:set_name("map example")
local camera = CameraNode() camera:set_name("camera")
-- In front of the platform and above it, looking down at its middle.
local place = { COLUMNS, 16, ROWS * 2 + 12, 38 }
if snapshot then
	for i = 1, 4 do
		place[i] = tonumber(arg[i + 1]) or place[i]
	end
end
local view = translation(place[1], place[2], place[3])
view:rotate_x(math.rad(-place[4]))
camera:set_local_matrix(view)
scene:add_child(camera)
local render = Quorvel.MapRender(map, data)
render:set_name("map")
scene:add_child(render)

local light = renderer:create_light()
light:set_mode(Light.MODE_DIRECTIONAL)
light:set_ambient(Color(120, 120, 120, 255))
light:set_diffuse(Color(255, 240, 220, 255))
local tilt = Matrix4() tilt:rotate_x(math.rad(60)) tilt:rotate_y(math.rad(25))
light:set_matrix(tilt)
local indexer = renderer:get_spatial_indexer()
indexer:add_global_light(light)

-- The ball: a rigid body, drawn where the world has put it.
ball = RigidBody(SphereVolume(BALL_RADIUS), 1)
ball:set_transform(translation(DROP_FROM.x, DROP_FROM.y, DROP_FROM.z))
local sphere = renderer:make_sphere(12, 16, BALL_RADIUS)
local drawn = indexer:create_spatial_object()
drawn:set_draw_callback(function(data)
	renderer:render_set_matrix(Renderer.MATRIX_WORLD, ball:get_transform())
	renderer:render_mesh(sphere)
end)
local function place_ball_box()
	local at = ball:get_transform():get_translation()
	local r = BALL_RADIUS
	drawn:set_AABB(Rect3(Vector3(at.x - r, at.y - r, at.z - r), Vector3(2 * r, 2 * r, 2 * r)))
end

local shot = snapshot and snapshots.new(renderer, WIDTH, HEIGHT) or nil
options.snapshot = shot
options.camera = camera
options.init = function()
	if snapshot then
		-- Fixed steps, so the printed rest does not depend on the machine's speed.
		local world = loop:get_physics()
		for i = 1, 240 do
			world:process(1 / 60)
		end
		place_ball_box()
		print(string.format("map %d %d %d", map:get_floor_count(), map:get_column_count(), map:get_row_count()))
	end
end
options.iteration = function(seconds)
	place_ball_box()
end
options.finish = function()
	if shot then
		local at = ball:get_transform():get_translation()
		print(string.format("ball %.3f %.3f %.3f", at.x, at.y, at.z))
		shot:print_centre_and_corners()
	end
end

-- Outside the snapshot the world runs with the frames.
if not snapshot then
	loop:set_process_flags(Node.MODE_FLAG_GAME)
end
loop:set_scene_tree(scene)
loop:get_physics():register_body(ball)
camera:set_as_current()
place_ball_box()

main:set_main_loop(loop)
main:run()
