-- What the fixtures whose run or frame a Lua error unwinds share: finalisers that raise where engine code runs, and runs tried until one is left so.

-- True while the script's own code runs: a finaliser raises (once an
-- attempt) only where engine code runs.
INSIDE = true
slipped = false

-- n finalisers for the collector to meet. With in_c_only one raises only
-- where the collector interrupted a C function: a slot's own Lua code on its
-- way out would catch the error.
function litter(n, in_c_only)
	for i = 1, n do
		local p = newproxy(true)
		getmetatable(p).__gc = function()
			local at = in_c_only and debug.getinfo(2, "S")
			if not INSIDE and not slipped and (not in_c_only or (at and at.what == "C")) then
				INSIDE, slipped = true, true
				error("finaliser slip")
			end
		end
	end
end

-- main:run() tried until an attempt is left by the error before its finish
-- ran (reset readies an attempt; finished answers whether its finish ran).
-- Met inside one of the engine's own protected calls, the error ends the run
-- with its finish, and the next attempt is made.
function run_until_left(main, reset, finished)
	for attempt = 1, 50 do
		slipped = false
		reset()
		collectgarbage("setpause", 0)
		collectgarbage("setstepmul", 100000)
		collectgarbage("collect")
		local ok, err = pcall(function() main:run() end)
		INSIDE = true
		collectgarbage("setpause", 200)
		collectgarbage("setstepmul", 200)
		if not ok and not finished() then
			print("run left by: " .. tostring(err))
			io.stdout:flush()
			return
		end
	end
end
