-- The test's window (win), whose one-shot update signal gets two slots each
-- round: the first arms the sweep's error, which then lands in the
-- emission's next steps (the second slot's call) while a check emits it.
HEARD = 0
receiver = {}
function receiver:first() arm_here() end
function receiver:second() HEARD = HEARD + 1 end

local function connect()
	win.update_signal:connect(receiver, "first")
	win.update_signal:connect(receiver, "second")
end
local function check()
	win:check_for_updates()
end
local function connect_and_check()
	connect()
	check()
end
-- A round: the slots connected are heard by the next check once, and by the
-- check after it not at all.
local function round()
	local heard = HEARD
	connect_and_check()
	local once = HEARD - heard
	check()
	return once .. " then " .. (HEARD - heard - once)
end
CONTROL = round()
result = sweep(connect_and_check, function()
	return next_round_as_control(round)
end)
