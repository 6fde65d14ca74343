-- Opens the application window and runs a script main loop that quits after five seconds or when Escape is pressed.
local SECONDS = 5

local main = Main:create(VideoMode(640, 480, false, true))
if not main then
	error("no application object: no window driver is installed")
end
main:set_window_title("kestrin window example")

local elapsed = 0
local frames = 0
local quit = false

-- Made with new, not owned by Lua: the application object keeps a plain
-- pointer to its loop, so the loop must outlive every frame.
local loop = Lua__MainLoop:new()
loop:tolua__set_instance({
	init = function(self)
		print("window open; Escape quits, or wait " .. SECONDS .. " seconds")
	end,
	event = function(self, ev)
		if ev.type == InputEvent.KEY and ev.key.pressed then
			print("key " .. Keyboard:get_code_name(ev.key.scancode))
			if ev.key.scancode == KEY_ESCAPE then
				quit = true
			end
		elseif ev.type == InputEvent.MOUSE_BUTTON and ev.mouse_button.pressed then
			print("mouse button " .. ev.mouse_button.button_index .. " at " .. ev.mouse_button.x .. ", " .. ev.mouse_button.y)
		end
	end,
	request_quit = function(self)
		quit = true
	end,
	iteration = function(self, seconds)
		elapsed = elapsed + seconds
		frames = frames + 1
		return quit or elapsed >= SECONDS
	end,
	draw = function(self)
	end,
	finish = function(self)
		print(string.format("%d frames in %.1f seconds", frames, elapsed))
	end,
})

main:set_main_loop(loop)
main:run()
