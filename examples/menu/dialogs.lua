-- The menu's dialogs: each opens from a menu button and prints what it returns on one line, so a user (or a test reading the output) sees every answer.
--
-- Lines printed (fields separated by single blanks):
--   place <dialog>.<part> at X Y size W H   where a part the user clicks lies in the program window
--   shown <dialog> [details]                the dialog is on screen and takes input
--   message ok | message cancel | message closed
--   colour ok R G B A | colour cancel | colour closed
-- "cancel" is the Cancel button, the Escape key or a click outside the dialog;
-- "closed" is the close button of the title row.
local dialogs = {}
dialogs.__index = dialogs

-- The parts' screen places: a frame's position counts from its own window.
local function place_line(name, frame)
	local w, p, s = frame:get_window():get_global_pos(), frame:get_global_pos(), frame:get_size_cache()
	return string.format("place %s at %d %d size %d %d", name, w.x + p.x, w.y + p.y, s.x, s.y)
end

-- The close button: the rightmost frame of a window box's title row.
local function close_button(window_box)
	local row = window_box:get_top_hb()
	local found, right = nil, nil
	local it = row:first_child()
	while not it["end"](it) do
		local x = row:get_child_pos(it:get()).x
		if not right or x > right then
			found, right = it:get(), x
		end
		it = row:next_child(it)
	end
	return found
end

-- say: prints one line where the reader sees it at once.
function dialogs.new(gui, say)
	local self = setmetatable({}, dialogs)
	self.gui, self.say = gui, say
	self.open = nil -- the name of the dialog on screen, nil when none is
	self.windows = {}
	self.parts = {} -- per dialog, the named frames whose places are printed
	self.details = {} -- per dialog, a function giving the rest of its "shown" line
	self.pending = nil -- the dialog to announce once it has been drawn
	self:build_message()
	self:build_colour()
	return self
end

function dialogs:build_message()
	local box = GUI.MessageBox:new(self.gui.window)
	box:get_ok_button().pressed_signal:connect(self, "message_ok")
	box.popup_cancel_signal:connect(self, "message_cancel")
	self.message = box
	self.windows.message = box
	self.parts.message = { ok = box:get_ok_button(), close = close_button(box:get_window_box()) }
end

function dialogs:message_ok()
	self:answer("message", "ok")
end

function dialogs:message_cancel()
	self:answer("message", "cancel")
end

-- A popup of our own: a window box holding the picker and OK and Cancel
-- below it. The picker starts from the last colour chosen.
function dialogs:build_colour()
	local window = GUI.Window:new(self.gui.window, GUI.Window.MODE_POPUP, GUI.Window.SIZE_CENTER)
	local box = GUI.WindowBox:new("Colour")
	local picker = GUI.ColorPicker:new()
	box:add_frame(picker, 1)
	local row = GUI.HBoxContainer:new()
	local ok, cancel = GUI.Button:new("OK"), GUI.Button:new("Cancel")
	row:add_frame(ok, 1)
	row:add_frame(cancel, 1)
	box:add_frame(row, 0)
	window:set_root_frame(box)
	ok.pressed_signal:connect(self, "colour_ok")
	cancel.pressed_signal:connect(self, "colour_cancel")
	window.popup_cancel_signal:connect(self, "colour_cancel")
	self.picker = picker
	self.colour = GUI.Color(64, 128, 192, 255)
	self.windows.colour = window
	self.parts.colour = { picker = picker, ok = ok, cancel = cancel, close = close_button(box) }
	self.details.colour = function()
		local c = self.picker:get_color()
		return string.format(" %d %d %d %d", c.r, c.g, c.b, c.a)
	end
end

function dialogs:colour_ok()
	local c = self.picker:get_color()
	self.colour = c
	self.windows.colour:hide()
	self:answer("colour", string.format("ok %d %d %d %d", c.r, c.g, c.b, c.a))
end

function dialogs:colour_cancel()
	self.windows.colour:hide()
	self:answer("colour", "cancel")
end

-- Opening: the menu buttons' slots.
function dialogs:show_message()
	self.message:show("Hello from the menu.")
	self:opened("message")
end

-- The focus starts on the red slider each time, so the keys a user learnt
-- (arrows, Home, End, Tab to the next slider) always begin there.
function dialogs:show_colour()
	local window = self.windows.colour
	self.picker:set_color(self.colour)
	window:set_focus(nil)
	window:show()
	self:opened("colour")
end

function dialogs:opened(name)
	self.open = name
	self.pending = { name = name, frames = 0 }
end

-- Prints a dialog's answer once: the first of its ways to close counts.
function dialogs:answer(name, text)
	if self.open ~= name then
		return
	end
	self.open, self.pending = nil, nil
	self.say(name .. " " .. text)
end

-- True while one of the dialogs is on screen: the Escape key is then the dialog's.
function dialogs:popup_open()
	return self.open ~= nil and self.windows[self.open]:is_visible()
end

-- Once a frame, before drawing: a dialog hidden by its close button has said nothing yet.
function dialogs:iteration()
	if self.open and not self.windows[self.open]:is_visible() then
		self:answer(self.open, "closed")
	end
end

-- After each drawing: two frames after a dialog opened it has been laid out
-- and drawn, so its parts' places are final.
function dialogs:after_draw()
	local p = self.pending
	if not p then
		return
	end
	p.frames = p.frames + 1
	if p.frames < 2 then
		return
	end
	self.pending = nil
	local names = {}
	for part in pairs(self.parts[p.name]) do
		names[#names + 1] = part
	end
	table.sort(names)
	for _, part in ipairs(names) do
		self.say(place_line(p.name .. "." .. part, self.parts[p.name][part]))
	end
	local details = self.details[p.name]
	self.say("shown " .. p.name .. (details and details() or ""))
end

dialogs.place_line = place_line

return dialogs
