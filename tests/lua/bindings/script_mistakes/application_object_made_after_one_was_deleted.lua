-- A second application object, made after a windowed one was deleted, takes the desktop's size for full screen, not the first window's, and runs its loop.
local first = Main:create(VideoMode(320, 240, false, false))
first:delete()
local second = Main:create(VideoMode(640, 480, true, false))
local mode = second:get_video_mode()
local desktop = mode.width ~= 320 or mode.height ~= 240
local frames = 0
local loop = Lua__MainLoop()
loop:tolua__set_instance({
	event = function() end,
	request_quit = function() end,
	init = function() end,
	draw = function() end,
	iteration = function()
		frames = frames + 1
		return frames >= 2
	end,
	finish = function()
		print("second application object ran " .. frames .. " frames, full screen at the desktop's size: " .. tostring(desktop))
	end,
})
second:set_main_loop(loop)
second:run()
