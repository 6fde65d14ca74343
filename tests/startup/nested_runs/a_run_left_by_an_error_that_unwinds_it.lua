-- main:run() left by a Lua error that unwinds the run: a finaliser that
-- raises, met by the eager collector in the engine's code between two of the
-- loop's hooks, so that the error skips the run's frames (its finish too) and
-- lands in the script's pcall. (Met inside one of the engine's own protected
-- calls instead, the error ends the run with its finish: the script then
-- tries again.) The script then runs the loop again: that run goes whole,
-- and a run nested in it at its frame 2 is refused.
local main = Main:create()
dofile("slip.lua")

local attempting, finished, frames = true, false, 0
local loop = Lua__SceneMainLoop()
loop:tolua__set_instance({
	init_user = function(self)
		INSIDE = true
		frames = 0
		if attempting then
			litter(50)
			INSIDE = false
			return
		end
		print("init of the next run")
	end,
	iteration_user = function(self, time)
		INSIDE = true
		frames = frames + 1
		if attempting then
			-- Until the error ends the run (a thousand frames at most).
			litter(50)
			INSIDE = false
			return frames >= 1000
		end
		print("frame " .. frames)
		if frames == 2 then
			local ok, err = pcall(function() main:run() end)
			print("nested run: " .. tostring(ok) .. " " .. tostring(err))
		end
		return frames >= 3
	end,
	finish_user = function(self)
		INSIDE = true
		finished = true
		if not attempting then
			print("finish of the next run after " .. frames .. " frame(s)")
		end
	end,
})
main:set_main_loop(loop)

run_until_left(main, function() finished = false end, function() return finished end)
attempting = false
main:run()
print("after the next run")
