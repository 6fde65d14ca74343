-- A scene loop whose run hears a quit request (a SIGTERM the test sends when
-- it reads "ready") and is then left by a Lua error that unwinds it: a
-- finaliser that raises where the engine pushes the argument of the loop's
-- event_user (an event the script queued), between the override's protected
-- lookup and its protected call, so that the error skips the run's frames
-- (its finish too). (Met inside one of the engine's own protected calls
-- instead, the error would end the run with its finish: the finaliser lets
-- those go by.) The script then runs the loop again: a quit request asks that
-- run to quit too, and it ends by itself.
local main = Main:create()
dofile("slip.lua")

local attempting, asked, finished = true, false, false
local loop = Lua__SceneMainLoop()
loop:tolua__set_instance({
	init_user = function(self)
		INSIDE = true
		asked = false
		print("ready")
		io.stdout:flush()
	end,
	event_user = function(self, event)
		INSIDE = true
	end,
	request_quit_user = function(self)
		INSIDE = true
		asked = true
		if not attempting then
			print("quit asked in the next run")
			io.stdout:flush()
		end
	end,
	iteration_user = function(self, time)
		INSIDE = true
		if attempting and asked then
			-- The next frame delivers the event, and the error ends the run there.
			loop:event(InputEvent())
			litter_at_arguments_of(self.event_user, self)
			INSIDE = false
			return false
		end
		return asked
	end,
	finish_user = function(self)
		INSIDE = true
		finished = true
		if not attempting then
			print("finish of the next run")
		end
	end,
})
main:set_main_loop(loop)

run_until_left(main, function() finished = false end, function() return finished end)
attempting = false
main:run()
print("after the next run")
