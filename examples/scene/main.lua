-- Runs a scene main loop over a scene loaded from the object database: a camera and a turning marker node, with the built-in test cube drawn where the marker stands, until Escape or ten seconds.
-- The first run makes the database ("sqlite.db" beside this script) and stores the scene in it; later runs load it from there.
-- It plays music while it runs: a chime (Ogg Vorbis) once and an XM song in a loop.
-- Started with "snapshot", it draws three frames, prints the loaded tree and the colours of the frame's centre and corners, and ends.
local WIDTH, HEIGHT = 320, 240
local SECONDS = 10
local TURN_RADIANS_PER_SECOND = math.rad(45)
local SCENE_PATH = "/scenes/example"

-- This script's folder, from its chunk name (res://main.lua, or the path the
-- script was started by); the examples' shared folder lies beside it.
local HERE = string.match(debug.getinfo(1, "S").source, "^@?(.*/)") or ""
-- Chunk names leave off "res://"; a relative one lies under it.
if not HERE:find("^/") and not HERE:find("^%a+://") then HERE = "res://" .. HERE end
-- The window, snapshot, loop and music code is the examples' own, in ../shared.
local window = require(HERE .. "../shared/window.lua")
local snapshots = require(HERE .. "../shared/snapshot.lua")
local scene_loop = require(HERE .. "../shared/scene_loop.lua")
local music = require(HERE .. "../shared/music.lua")
local translation = window.translation

local snapshot = arg[1] == "snapshot"

local main, renderer = window.open("kestrin scene example", WIDTH, HEIGHT, not snapshot)

local persist = IAPI_Persist:get_singleton()
local db = persist:get_db()
if not db then
	error("no object database: game.cfg names none")
end

-- The SQL database's two tables, made when the file has none yet.
local function make_tables()
	local vars = GlobalVars:get_singleton()
	local sql = SQL_Client_SQLite(vars:translate_path("res://" .. vars:get("sqlite_db_file")))
	sql:query("CREATE TABLE IF NOT EXISTS objects (id INTEGER PRIMARY KEY, path TEXT UNIQUE NOT NULL, type TEXT, creation_params BLOB, data BLOB)", {})
	sql:query("CREATE TABLE IF NOT EXISTS dependencies (id INTEGER, depends_id INTEGER)", {})
end

-- The stored scene: its root owns a camera, six units in front of the origin,
-- and the marker at the origin, which turns each frame.
local function store_scene()
	make_tables()
	local root = SceneNode() root:set_name("example")
	local camera = CameraNode() camera:set_name("camera")
	camera:set_local_matrix(translation(0, 0, 6))
	root:add_child(camera) camera:set_owner(root)
	local marker = DummyNode() marker:set_name("marker")
	marker:set_process_flags(Node.MODE_FLAG_GAME + Node.CALLBACK_FLAG_NORMAL)
	root:add_child(marker) marker:set_owner(root)
	local err = persist:save(root, SCENE_PATH)
	if err ~= OK then
		error("the scene could not be stored: error " .. err)
	end
end

if db:get_ID(SCENE_PATH) < 0 then
	store_scene()
end
local scene = persist:load(SCENE_PATH)
if not scene then
	error("the scene could not be loaded from " .. SCENE_PATH)
end
local camera = scene:get_node("camera")
local marker = scene:get_node("marker")

-- The cube is drawn by a spatial object of the renderer's indexer, kept where
-- the marker stands; the camera's view culls it like any visual node.
local cube = renderer:get_test_cube()
local light = renderer:create_light()
light:set_mode(Light.MODE_DIRECTIONAL)
light:set_ambient(Color(255, 255, 255, 255))
light:set_diffuse(Color(255, 230, 200, 255))
local tilt = Matrix4() tilt:rotate_x(math.rad(-40)) tilt:rotate_y(math.rad(30))
light:set_matrix(tilt)
local indexer = renderer:get_spatial_indexer()
indexer:add_global_light(light)
local drawn = indexer:create_spatial_object()
drawn:set_draw_callback(function(data)
	renderer:render_set_matrix(Renderer.MATRIX_WORLD, marker:get_global_matrix())
	renderer:render_mesh(cube)
end)
local function place_box()
	local at = marker:get_global_matrix():get_translation()
	-- Big enough for the turning cube (corners at most sqrt(3) from its centre).
	drawn:set_AABB(Rect3(Vector3(at.x - 2, at.y - 2, at.z - 2), Vector3(4, 4, 4)))
end

local angle = 0
local receiver = {}
function receiver:turn(kind, seconds)
	angle = angle + TURN_RADIANS_PER_SECOND * seconds
	local m = Matrix4() m:rotate_y(angle) m:rotate_x(angle * 0.5)
	marker:set_local_matrix(m)
end
function receiver:moved(event)
	if event == Node.EVENT_MATRIX_CHANGED then
		place_box()
	end
end
marker.process_signal:connect(receiver, "turn")
marker.event_signal:connect(receiver, "moved")

local function print_tree(n, depth)
	print(string.rep("  ", depth) .. n:get_name() .. " (" .. n:get_type() .. ")")
	for i = 0, n:get_child_count() - 1 do
		print_tree(n:get_child_by_index(i), depth + 1)
	end
end

local shot = snapshot and snapshots.new(renderer, WIDTH, HEIGHT) or nil
local songs = music.new()
local loop = scene_loop.new({
	name = "scene",
	seconds = SECONDS,
	renderer = renderer,
	camera = camera,
	background = Color(80, 80, 100, 255),
	snapshot = shot,
	frames = 3,
	init = function()
		if snapshot then
			print_tree(scene, 0)
		end
		-- Started here, once the loop that decodes it each frame runs.
		if songs then
			songs:play()
		end
	end,
	finish = function()
		if shot then
			shot:print_centre_and_corners()
		end
	end,
})
loop:set_process_flags(Node.MODE_FLAG_GAME)
loop:set_scene_tree(scene)
camera:set_as_current()
place_box()

main:set_main_loop(loop)
main:run()
