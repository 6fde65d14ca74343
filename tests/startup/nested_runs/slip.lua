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

-- True when the stack of the function at the level (the caller's level 1)
-- holds a and, right above it, b.
local function holds_in_order(level, a, b)
	for i = 1, math.huge do
		local name, value = debug.getlocal(level + 1, i)
		if not name then
			return false
		end
		if rawequal(value, a) then
			local _, above = debug.getlocal(level + 1, i + 1)
			if rawequal(above, b) then
				return true
			end
		end
	end
end

-- What litter_at_arguments_of aims at: the override and its instance.
local aim

-- One finaliser that raises only where the engine pushes the arguments of
-- the override f of instance: the collector interrupted the engine's own
-- code (a C function) while f and, above it, its instance lie on that code's
-- stack. That is after the protected lookup of f and before f's protected
-- call, so the error unwinds the engine's frames up to the script's pcall.
-- (That the interrupted function is C does not tell alone: a protected call
-- checks the collector once more after its function returned, with the
-- engine's function running again.) Everywhere else it leaves another one
-- for the collector's next cycle. From now on a cycle runs whole at every
-- allocation check (no pause, no step limit), so that one is met at the
-- first allocation of those pushes. run_until_left ends the aim.
function litter_at_arguments_of(f, instance)
	aim = { f = f, instance = instance }
	collectgarbage("setpause", 0)
	collectgarbage("setstepmul", 0)
	local function leave_one()
		local p = newproxy(true)
		getmetatable(p).__gc = function()
			if not aim or slipped then
				return
			end
			local at = debug.getinfo(2, "S")
			if not INSIDE and at and at.what == "C" and holds_in_order(2, aim.f, aim.instance) then
				aim = nil
				INSIDE, slipped = true, true
				error("finaliser slip")
			end
			leave_one()
		end
	end
	leave_one()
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
		aim = nil
		collectgarbage("setpause", 200)
		collectgarbage("setstepmul", 200)
		if not ok and not finished() then
			print("run left by: " .. tostring(err))
			io.stdout:flush()
			return
		end
	end
end
