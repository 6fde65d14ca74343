-- A colour picker (cp) whose blue slider's range (blue) has two slots: the
-- first arms the sweep's error, which then lands in the emission's next steps
-- (the second slot's call) while set_color moves the sliders.
HEARD = 0
receiver = {}
function receiver:first(v) arm_here() end
function receiver:second(v) end
function receiver:changed() HEARD = HEARD + 1 end
blue.value_changed_signal:connect(receiver, "first")
blue.value_changed_signal:connect(receiver, "second")
cp.color_changed_signal:connect(receiver, "changed")

local function set()
	cp:set_color(GUI.Color(10, 20, 30))
	cp:set_color(GUI.Color(1, 2, 3))
end
-- A round: the script sets colours, then a move of the blue slider (as the
-- user's drag moves it) is heard as the picker's new colour.
local function round()
	set()
	local heard = HEARD
	blue:set(200)
	return cp:get_color().b .. " heard " .. (HEARD - heard)
end
CONTROL = round()
result = sweep(set, function()
	return next_round_as_control(round)
end)
