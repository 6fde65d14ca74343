-- A main loop of six frames, of the kind @kind@ ("scene": a Lua__SceneMainLoop,
-- "plain": a Lua__MainLoop). The script code named by @where@ calls main:run()
-- inside the run, under pcall: in the loop's init, at its frame 2 (its
-- iteration, or a slot of the scene loop's frame signal), or in its finish.
-- Each init, frame and finish is printed, and what the nested call answered.
local main = Main:create()
local kind, where = "@kind@", "@where@"
local frames = 0

local function nested()
	local ok, err = pcall(function() main:run() end)
	print("nested run: " .. tostring(ok) .. " " .. tostring(err))
end

local function init()
	print("init")
	if where == "init" then
		nested()
	end
end
local function frame()
	if frames == 1 and where == "iteration" then
		nested()
	end
	frames = frames + 1
	print("frame " .. frames)
	return frames >= 6
end
local function finish()
	print("finish after " .. frames .. " frame(s)")
	if where == "finish" then
		nested()
	end
end

local loop
if kind == "scene" then
	loop = Lua__SceneMainLoop()
	loop:tolua__set_instance({
		init_user = function(self) init() end,
		iteration_user = function(self, time) return frame() end,
		finish_user = function(self) finish() end,
	})
	local receiver = {}
	function receiver:frame(time)
		if frames == 1 and where == "slot" then
			nested()
		end
	end
	loop.frame_process_signal:connect(receiver, "frame")
else
	loop = Lua__MainLoop()
	loop:tolua__set_instance({
		event = function(self, event) end,
		request_quit = function(self) end,
		init = function(self) init() end,
		iteration = function(self, time) return frame() end,
		draw = function(self) end,
		finish = function(self) finish() end,
	})
end
main:set_main_loop(loop)
main:run()
print("after the run")
