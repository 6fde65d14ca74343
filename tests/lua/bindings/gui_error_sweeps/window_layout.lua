-- The test's window (win), whose column (column) holds a script widget asking
-- for a height of WANT.
-- Once the widget asked for more, the sweep's error counts from the start of
-- the window's layout check, so that it lands in each of the check's calls
-- into Lua in turn (the widget's hooks and their pushes).
WANT = 20
local window = win
w = GUI.Lua__Widget()
function w:get_minimum_size_internal()
	-- (a new point: the hook's own steps allocate)
	return GUI.Point(10, WANT)
end
w:tolua__set_instance(w)
column:add_frame(w)
window:check_for_updates()

local function ask(height)
	WANT = height
	w:check_minimum_size()
end
local function check_layout()
	window:check_for_updates()
end
-- After a round: a check with nothing new lays the widget out at the height
-- it asked for; then a smaller height asked for is laid out too.
local function next_round()
	check_layout()
	local first = w:get_size_cache().y
	ask(20)
	check_layout()
	return first .. " then " .. w:get_size_cache().y
end
ask(30)
check_layout()
CONTROL = "30 then 20"
local control = next_round()
assert(control == CONTROL, control)
result = sweep(check_layout, function(ok)
	-- An error that the engine's own protected lookup of a hook caught lets
	-- the check go on with the frame's own answer (a height of 0 for this
	-- widget), and the layout ends as if whole: then only the next change is
	-- laid out. Whether that error reaches the script is not the window's
	-- matter.
	if ok or w:get_size_cache().y == 0 then
		ask(20)
		check_layout()
		ask(30)
	end
	return next_round_as_control(next_round)
end, true, function() ask(30) end)
