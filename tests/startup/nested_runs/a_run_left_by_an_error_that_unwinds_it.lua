-- main:run() left by a Lua error that unwinds the run: a finaliser that
-- raises where the engine pushes the argument of the loop's event_user (an
-- event the script queued), between the override's protected lookup and its
-- protected call, so that the error skips the run's frames (its finish too)
-- and lands in the script's pcall. (Met inside one of the engine's own
-- protected calls instead, the error would end the run with its finish: the
-- finaliser lets those go by.) The script then runs the loop again: that run
-- goes whole, and a run nested in it at its frame 2 is refused.
local main = Main:create()
dofile("slip.lua")

local attempting, finished, frames = true, false, 0
local loop = Lua__SceneMainLoop()
loop:tolua__set_instance({
	init_user = function(self)
		INSIDE = true
		frames = 0
		if not attempting then
			print("init of the next run")
		end
	end,
	event_user = function(self, event)
		INSIDE = true
	end,
	iteration_user = function(self, time)
		INSIDE = true
		frames = frames + 1
		if attempting then
			-- The next frame delivers the event, and the error ends the run
			-- there (a thousand frames at most).
			loop:event(InputEvent())
			litter_at_arguments_of(self.event_user, self)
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
