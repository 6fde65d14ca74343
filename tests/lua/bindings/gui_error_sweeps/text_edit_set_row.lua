-- An editor of 100 rows whose range has two slots: the first arms the sweep's
-- error, which then lands in the emission's next steps (the second slot's
-- call). In a window of its own, so that its viewport follows the cursor; its
-- painter's rows have no height, so the cursor's row is the first one shown.
editor_window = GUI.Window(GUI.Lua__Painter(), nil, GUI.Skin())
column = GUI.VBoxContainer()
editor_window:set_root_frame(column)
t = GUI.TextEdit()
column:add_frame(t)
local lines = {}
for i = 1, 100 do
	lines[i] = "row " .. i
end
t:set_text(table.concat(lines, "\n"))
range = t:get_range()
receiver = {}
function receiver:first(v) arm_here() end
function receiver:second(v) HEARD = v end
range.value_changed_signal:connect(receiver, "first")
range.value_changed_signal:connect(receiver, "second")

local function move()
	t:set_row(0)
	t:set_row(50)
	return t:get_row() .. " " .. range:get()
end
CONTROL = move()
result = sweep(move, function()
	return next_round_as_control(move)
end)
