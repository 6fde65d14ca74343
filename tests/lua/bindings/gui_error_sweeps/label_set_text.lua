-- A label in a window over a script's painter, whose font the engine measures
-- for each character of a text: the painter's hook for the measure is looked
-- up each time (the script leaves it to the engine). The sweep's error counts
-- from the start of a set_text, so that it lands in each of its calls into
-- Lua in turn (the lookups and their pushes). A lookup that fails inside the
-- engine's own protected call measures as the engine does, so that only an
-- error that unwinds the set can change what the label holds.
painter = GUI.Lua__Painter()
function painter:is_bitmap_valid(id) return true end
painter:tolua__set_instance(painter)
local font = painter:create_font(14, 11)
for _, c in ipairs({ "a", "b", "c", "d", "e" }) do
	painter:font_add_char(font, string.byte(c), 0, GUI.Rect(GUI.Point(0, 0), GUI.Point(5, 14)), 0)
end
label_window = GUI.Window(painter, nil, GUI.Skin())
column = GUI.VBoxContainer()
label_window:set_root_frame(column)
label = GUI.Label("", GUI.Label.ALIGN_LEFT)
column:add_frame(label)

local function set()
	label:set_text("ab\ncde")
end
local function width()
	return label:get_minimum_size().x
end
label:set_text("")
local empty = width()
-- A round: the text set, the label asks for the widest line's width: three
-- characters of 5.
local function round()
	label:set_text("")
	set()
	return (width() - empty) .. " wide"
end
CONTROL = round()
result = sweep(set, function()
	-- Set again right after a set that a script error ended, the text is
	-- measured whole.
	set()
	local again = (width() - empty) .. " wide"
	if again ~= CONTROL then
		return false, "set again, the text was " .. again .. " where the control's was " .. CONTROL
	end
	return next_round_as_control(round)
end, true, function() label:set_text("") end)
