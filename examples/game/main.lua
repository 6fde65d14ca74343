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
camera:set_local_matrix(at(0, 0.5, 6))
scene:add_child(camera)

-- One light for everything the renderer draws.
local light = renderer:create_light()
light:set_mode(Light.MODE_DIRECTIONAL)
light:set_ambient(Color(60, 60, 60, 255))
light:set_diffuse(Color(255, 240, 200, 255))
local tilt = Matrix4()
tilt:rotate_x(math.rad(-40))
light:set_matrix(tilt)
renderer:get_spatial_indexer():add_global_light(light)

-- The floor: a static body on the plane y = 0.
local floor = CollisionNode()
floor:set_volume(PlaneVolume(Plane(Vector3(0, 1, 0), 0)))
scene:add_child(floor)

-- The ball: a rigid body that its node follows, drawn by a sphere mesh below the node.
-- Its process flags (game mode, after the physics slice) are those the node needs to follow the body.
local ball = RigidBodyNode()
ball:set_volume(SphereVolume(0.5))
ball:set_process_flags(Node.MODE_FLAG_GAME + Node.CALLBACK_FLAG_POST)
local function drop()
	local body = ball:get_rigid_body()
	body:set_transform(at(0, 3, 0))
	body:reset_velocity()
end
drop()
local sphere = MeshNode()
sphere:set_mesh(renderer:make_sphere(12, 16, 0.5))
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
