-- Opens the window and, in a script main loop, draws the built-in test cube lit by one directional light, through a camera set by the script, turning it until Escape or ten seconds.
-- Started with "snapshot ANGLE", it draws the cube turned by ANGLE degrees, prints the frame as rows of hexadecimal RGB and ends.
-- "fog" (alone, or after "snapshot ANGLE") adds linear black fog over the eye depths the cube spans, so its far side fades.
local WIDTH, HEIGHT = 256, 256
local SECONDS = 10
local TURN_DEGREES_PER_SECOND = 45

-- The camera: above and in front of the cube, looking down at its centre.
local CAMERA_HEIGHT, CAMERA_DISTANCE = 2.5, 5
local FOV_Y_DEGREES, NEAR, FAR = 60, 0.5, 50
-- The light comes from above and from behind the cube (its +Y side tilted back by this much).
local LIGHT_TILT_DEGREES = 30
local BACKGROUND = Color(0, 0, 0, 255)
-- Linear fog: full colour up to FOG_START eye units deep, the fog colour from FOG_END on.
-- The cube's eye depths lie between the two, and black fog on a black background keeps the outline.
local FOG_START, FOG_END = 3, 9
local FOG_COLOR = Color(0, 0, 0, 255)

local snapshot = arg[1] == "snapshot"
local angle = snapshot and (tonumber(arg[2]) or 0) or 0
local fog = arg[1] == "fog" or arg[3] == "fog"

-- This script's folder, from its chunk name (res://main.lua, or the path the
-- script was started by); the examples' shared folder lies beside it.
local HERE = string.match(debug.getinfo(1, "S").source, "^@?(.*/)") or ""
-- Chunk names leave off "res://"; a relative one lies under it.
if not HERE:find("^/") and not HERE:find("^%a+://") then HERE = "res://" .. HERE end
-- The window and snapshot code is the examples' own, in ../shared.
local window = require(HERE .. "../shared/window.lua")
local snapshots = require(HERE .. "../shared/snapshot.lua")

local main, renderer = window.open("kestrin cube example", WIDTH, HEIGHT, not snapshot)

local cube = renderer:get_test_cube()

local light = renderer:create_light()
light:set_mode(Light.MODE_DIRECTIONAL)
light:set_ambient(Color(255, 255, 255, 255))
light:set_diffuse(Color(255, 255, 255, 255))
light:set_specular(Color(0, 0, 0, 255))
local light_placement = Matrix4()
light_placement:rotate_x(math.rad(-LIGHT_TILT_DEGREES))
light:set_matrix(light_placement)
local lights = { light }

-- The camera's placement in the world; the renderer views through its inverse.
local camera = Matrix4()
camera:load_translate(0, CAMERA_HEIGHT, CAMERA_DISTANCE)
camera:rotate_x(-math.atan2(CAMERA_HEIGHT, CAMERA_DISTANCE))

local function projection()
	local x, y, w, h = renderer:get_viewport(0, 0, 0, 0)
	local m = Matrix4()
	m:set_projection(FOV_Y_DEGREES, h > 0 and w / h or 1, NEAR, FAR)
	return m
end

local shot = snapshot and snapshots.new(renderer, WIDTH, HEIGHT) or nil

-- The whole frame, as rows of hexadecimal RGB.
local function print_snapshot()
	local image = shot:image()
	print("snapshot " .. image:get_width() .. " " .. image:get_height())
	for y = 0, image:get_height() - 1 do
		local row = {}
		for x = 0, image:get_width() - 1 do
			local c = image:get_pixel(x, y)
			row[#row + 1] = string.format("%02x%02x%02x", c.r, c.g, c.b)
		end
		print(table.concat(row))
	end
end

local elapsed = 0
local frames = 0
local quit = false

-- Made with new, not owned by Lua: the application object keeps a plain
-- pointer to its loop, so the loop must outlive every frame.
local loop = Lua__MainLoop:new()
loop:tolua__set_instance({
	init = function(self)
		if not snapshot then
			print("cube turning; Escape quits, or wait " .. SECONDS .. " seconds")
		end
	end,
	event = function(self, ev)
		if ev.type == InputEvent.KEY and ev.key.pressed and ev.key.scancode == KEY_ESCAPE then
			quit = true
		end
	end,
	request_quit = function(self)
		quit = true
	end,
	iteration = function(self, seconds)
		elapsed = elapsed + seconds
		frames = frames + 1
		if snapshot then
			-- The second frame is the one kept: the window is surely up by then.
			return frames >= 2
		end
		angle = (angle + TURN_DEGREES_PER_SECOND * seconds) % 360
		return quit or elapsed >= SECONDS
	end,
	draw = function(self)
		renderer:frame_begin()
		renderer:render_clear(Renderer.CLEAR_COLOR_DEPTH, BACKGROUND, 1)
		renderer:render_set_matrix(Renderer.MATRIX_PROJECTION, projection())
		renderer:render_set_matrix(Renderer.MATRIX_CAMERA, camera)
		local world = Matrix4()
		world:rotate_y(math.rad(angle))
		renderer:render_set_matrix(Renderer.MATRIX_WORLD, world)
		-- Fog is state for what follows, and is refused inside a scene.
		if fog then
			renderer:render_set_fog(Renderer.FOG_LINEAR, 1, FOG_START, FOG_END, 0, FOG_COLOR, Renderer.SRC_FRAGMENT_DEPTH)
		end
		renderer:render_scene_begin()
		renderer:render_set_lights(lights, 1)
		renderer:render_mesh(cube)
		renderer:render_scene_end()
		if fog then
			renderer:render_set_fog(Renderer.FOG_DISABLED, 1, FOG_START, FOG_END, 0, FOG_COLOR, Renderer.SRC_FRAGMENT_DEPTH)
		end
		if shot then
			shot:take()
		end
		renderer:frame_end()
	end,
	finish = function(self)
		if snapshot then
			print_snapshot()
		else
			print(string.format("%d frames in %.1f seconds", frames, elapsed))
		end
	end,
})

main:set_main_loop(loop)
main:run()
