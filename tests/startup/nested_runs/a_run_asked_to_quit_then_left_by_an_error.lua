-- A scene loop whose run hears a quit request (a SIGTERM the test sends when
-- it reads "ready") and is then left by a Lua error that longjmps over it: a
-- finaliser that raises, met by the eager collector in the engine's code
-- between two of the loop's hooks, so that the error skips the run's frames
-- (its finish too). (Met inside one of the engine's own protected calls
-- instead, the error ends the run with its finish: the script then tries
-- again.) The script then runs the loop again: a quit request asks that run
-- to quit too, and it ends by itself.
local main = Main:create()
INSIDE = true
local slipped = false
local function litter(n)
	for i = 1, n do
		local p = newproxy(true)
		getmetatable(p).__gc = function()
			if not INSIDE and not slipped then
				INSIDE, slipped = true, true
				error("finaliser slip")
			end
		end
	end
end

local attempting, asked, finished = true, false, false
local loop = Lua__SceneMainLoop()
loop:tolua__set_instance({
	init_user = function(self)
		INSIDE = true
		asked = false
		print("ready")
		io.stdout:flush()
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
			-- Until the error ends the run.
			litter(50)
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

for attempt = 1, 50 do
	slipped, finished = false, false
	collectgarbage("setpause", 0)
	collectgarbage("setstepmul", 100000)
	collectgarbage("collect")
	local ok, err = pcall(function() main:run() end)
	INSIDE = true
	collectgarbage("setpause", 200)
	collectgarbage("setstepmul", 200)
	if not ok and not finished then
		print("run left by: " .. tostring(err))
		io.stdout:flush()
		break
	end
end
attempting = false
main:run()
print("after the next run")
