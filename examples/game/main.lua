-- The smallest game: a window, a scene main loop with a camera, a lit ball that falls onto a floor under physics, a GUI button over the scene that drops it again with a click sound. Close the window to quit.
local WIDTH, HEIGHT = 320, 240

local main = Main:create(VideoMode(WIDTH, HEIGHT, false, true))
main:set_window_title("kestrin game")
local renderer = Renderer:get_singleton()

-- The loop comes first: the physics world that bodies join is the loop's.
-- Made with new: the application object keeps a plain pointer to it.
local loop = Lua__SceneMainLoop:new()

local function at(x, y, z)
	local m = Matrix4()
	m:load_translate(x, y, z)
	return m
end

-- The scene: a camera looking at the place where the ball comes to rest.
local scene = SceneNode()
local camera = CameraNode()
camera:set_local_matrix(at(0, 1, 6))
scene:add_child(camera)

-- One light for everything the renderer draws. A directional light shines
-- along its matrix's -Y axis, coming from the +Y side: turned 50 degrees
-- about X, +Y leans towards the camera (+Z), so the light comes from above
-- and behind the camera and falls on the side of the ball it sees.
local light = renderer:create_light()
light:set_mode(Light.MODE_DIRECTIONAL)
light:set_ambient(Color(60, 60, 60, 255))
light:set_diffuse(Color(255, 240, 200, 255))
local tilt = Matrix4()
tilt:rotate_x(math.rad(50))
light:set_matrix(tilt)
renderer:get_spatial_indexer():add_global_light(light)

-- A material is set up by property name; without a specular colour the
-- light's angle alone shades what it covers.
local function material(r, g, b)
	local m = renderer:create_material()
	m:set("color/ambient", Color(r, g, b, 255))
	m:set("color/diffuse", Color(r, g, b, 255))
	m:set("color/specular", Color(0, 0, 0, 255))
	return m
end

-- A box mesh reaching half sizes hx, hy, hz from its centre: each of its six
-- faces two triangles whose corners run clockwise seen from outside (the
-- renderer draws the side of a triangle that shows its corners clockwise),
-- each corner with its face's normal.
local FACE_CORNERS = { { -1, -1 }, { -1, 1 }, { 1, 1 }, { -1, -1 }, { 1, 1 }, { 1, -1 } }
local function box_mesh(hx, hy, hz, box_material)
	local half = { hx, hy, hz }
	local vertices = Variant(Variant.REAL_ARRAY, 108)
	local normals = Variant(Variant.REAL_ARRAY, 108)
	local count = 0
	local function add_corner(point, normal)
		for i = 1, 3 do
			vertices:array_set_real(count * 3 + i - 1, point[i] * half[i])
			normals:array_set_real(count * 3 + i - 1, normal[i])
		end
		count = count + 1
	end
	-- Faces +X, +Y, +Z, then -X, -Y, -Z; u and v are the face's other two
	-- axes, taken so that u, v and the normal form a right-handed set.
	for face = 0, 5 do
		local axis, sign = face % 3 + 1, face < 3 and 1 or -1
		local u, v = axis % 3 + 1, (axis + 1) % 3 + 1
		if sign < 0 then
			u, v = v, u
		end
		for _, corner in ipairs(FACE_CORNERS) do
			local point, normal = {}, { 0, 0, 0 }
			point[axis], point[u], point[v] = sign, corner[1], corner[2]
			normal[axis] = sign
			add_corner(point, normal)
		end
	end
	local surface = renderer:create_surface()
	surface:create(Surface.PRIMITIVE_TRIANGLES, Surface.FORMAT_ARRAY_VERTEX + Surface.FORMAT_ARRAY_NORMAL, 0, count)
	surface:set_array(Surface.ARRAY_VERTEX, vertices)
	surface:set_array(Surface.ARRAY_NORMAL, normals)
	surface:set_material(box_material)
	local mesh = renderer:create_mesh()
	mesh:add_surface(surface)
	return mesh
end

-- The floor: a static body on the plane y = 0, drawn as a slab 12 units wide
-- whose top is that plane.
local floor = CollisionNode()
floor:set_volume(PlaneVolume(Plane(Vector3(0, 1, 0), 0)))
local slab = MeshNode()
slab:set_mesh(box_mesh(6, 0.1, 6, material(90, 140, 90)))
slab:set_local_matrix(at(0, -0.1, 0))
floor:add_child(slab)
scene:add_child(floor)

-- The ball: a rigid body that its node follows, drawn by a sphere mesh below the node.
-- Its process flags (game mode, after the physics slice) are those the node needs to follow the body.
local ball = RigidBodyNode()
ball:set_volume(SphereVolume(1))
ball:set_process_flags(Node.MODE_FLAG_GAME + Node.CALLBACK_FLAG_POST)
-- A resting body is frozen, and a new place does not wake it: unfreeze does.
local function drop()
	local body = ball:get_rigid_body()
	body:set_transform(at(0, 4, 0))
	body:reset_velocity()
	body:unfreeze(true)
end
drop()
-- Radius 1: the sphere helper's normals are its corner positions, of unit length only then.
local sphere = MeshNode()
sphere:set_mesh(renderer:make_sphere(12, 16, 1))
sphere:get_mesh():get_surface(0):set_material(material(200, 60, 30))
ball:add_child(sphere)
scene:add_child(ball)

-- The GUI: a painter through the renderer, a timer, a skin read from theme/skin.cfg, and the root window.
-- The theme gives the root container no backdrop, so the scene stays visible behind the button.
local painter = PainterRenderer:new()
painter:set_screen_size(GUI.Point(WIDTH, HEIGHT))
local timer = GUI_Timer:new()
local window = GUI.Window:new(painter, timer, GUI.Skin:new())
window:set_size(GUI.Point(WIDTH, HEIGHT))
local translator = GUI_EventTranslator:new(window)
local themes = GUI.ThemeLoader:new(ConfigFile:new(FileAccess:create()), window)
themes:set_theme_path("res://")
themes:open("theme")
window:skin_changed()

local root = GUI.FixedContainer:new()
local button = GUI.Button:new("Drop")
root:add_frame(button, GUI.Point(10, 10))
window:set_root_frame(root)

-- The button drops the ball again, with a click.
local click = AudioSample()
click:load("res://click.wav")
local game = {}
function game:pressed()
	drop()
	click:play()
	print("dropped")
	io.stdout:flush()
end
button.pressed_signal:connect(game, "pressed")

-- Pixels, y downward: the painter's space.
local pixels = Matrix4()
pixels:set_orthogonal(0, WIDTH, HEIGHT, 0, -1, 1)

local quit = false
loop:tolua__set_instance({
	init_user = function(self)
		print("game running; close the window to quit")
		io.stdout:flush()
	end,
	event_user = function(self, event)
		translator:push_event(event)
	end,
	request_quit_user = function(self)
		quit = true
	end,
	iteration_user = function(self, seconds)
		timer:poll()
		return quit
	end,
	-- The scene through the camera, then the GUI over it, in one frame.
	draw_current_camera = function(self)
		renderer:frame_begin()
		renderer:render_clear(Renderer.CLEAR_COLOR_DEPTH, Color(40, 50, 80, 255), 1)
		camera:render()
		renderer:render_set_matrix(Renderer.MATRIX_PROJECTION, pixels)
		renderer:render_set_matrix(Renderer.MATRIX_CAMERA, Matrix4())
		renderer:render_set_matrix(Renderer.MATRIX_WORLD, Matrix4())
		renderer:render_primitive_set_material(renderer:get_gui_material())
		window:check_for_updates()
		window:redraw_all()
		renderer:frame_end()
	end,
	finish_user = function(self)
		local y = ball:get_rigid_body():get_transform():get_translation().y
		print(string.format("the ball rests at height %.2f", y))
	end,
})
-- The world steps only while the loop runs in game mode.
loop:set_process_flags(Node.MODE_FLAG_GAME)
loop:set_scene_tree(scene)
camera:set_as_current()

main:set_main_loop(loop)
main:run()
