-- The menu's dialogs: each opens from a menu button and prints what it returns on one line, so a user (or a test reading the output) sees every answer.
--
-- Lines printed (fields separated by single blanks):
--   place <dialog>.<part> at X Y size W H   where a part lies in the program window, once the dialog is drawn:
--                                          <part> is close (the title row's close button), button.<text>,
--                                          list, arrow (a combo box's), or focus<N> (the N-th frame that
--                                          Tab visits, from 1)
--   entry file <N> [<text>]                 the file dialog's listing, from 0, as shown
--   lines file.list <N>                     how many rows of the listing the list has room for
--   shown <dialog> [details]                the dialog is on screen and takes input
--   message ok | message cancel | message closed
--   colour ok R G B A | colour cancel | colour closed
--   input ok <text> | input cancel          the name typed
--   number ok <value> | number cancel
--   question ok <button id> | question cancel | question closed
--   option ok <index> <text> | option cancel  the level picked, from 0
--   file ok <path> | file cancel | file closed          a file to open or save, or a folder
--   file ok <count> <path>|<path>...                    several files (Several)
--   no folder <folder>; the file dialog shows <folder>   at start, when the folder given cannot be entered
-- "cancel" is the Cancel button, the Escape key or a click outside the dialog;
-- "closed" is the close button of the title row. In names, paths and typed
-- texts a backslash is printed as \\ and a control character as \ and its
-- three-digit code, so that no name can end a line or forge another.
local dialogs = {}
dialogs.__index = dialogs

local function escaped(text)
	return (string.gsub(text, "[%c\\]", function(c)
		return c == "\\" and "\\\\" or string.format("\\%03d", string.byte(c))
	end))
end

-- The parts' screen places: a frame's position counts from its own window.
local function place_line(name, frame)
	local w, p, s = frame:get_window():get_global_pos(), frame:get_global_pos(), frame:get_size_cache()
	return string.format("place %s at %d %d size %d %d", name, w.x + p.x, w.y + p.y, s.x, s.y)
end

local function children(container)
	local list = {}
	local it = container:first_child()
	while not it["end"](it) do
		list[#list + 1] = it:get()
		it = container:next_child(it)
	end
	return list
end

-- The visible frames under the frame that are not containers. Children come
-- typed as frames: a frame is viewed as the class its type name says, every
-- container answering "Container".
local function leaves(frame, out)
	if not frame:is_visible() then
		return out
	end
	if frame:get_type() == "Container" then
		local container = tolua.cast(frame, "GUI::Container")
		for _, child in ipairs(children(container)) do
			leaves(child, out)
		end
	else
		out[#out + 1] = frame
	end
	return out
end

-- The frames in the order Tab visits them from the start, as the window walks them.
local function focus_order(root)
	local order = {}
	local f = root:next_in_focus(nil)
	while f and #order < 64 do
		if order[1] and f == order[1] then
			break -- the walk wrapped around
		end
		order[#order + 1] = f
		local parent = f:get_parent()
		f = parent and parent:next_in_focus(f) or nil
	end
	return order
end

-- Named parts of a dialog window, for the "place" lines.
local function parts_of(window)
	local root = window:get_root_frame()
	local parts = {}
	for _, f in ipairs(leaves(root, {})) do
		local kind = f:get_type()
		if kind == "Base Button" then
			parts.close = f
		elseif kind == "Button" then
			parts["button." .. tolua.cast(f, "GUI::Button"):get_text()] = f
		elseif kind == "List" then
			parts.list = f
		elseif kind == "ArrowButton" then
			parts.arrow = f
		end
	end
	for i, f in ipairs(focus_order(root)) do
		parts["focus" .. i] = f
	end
	return parts
end

local function find_list(window)
	for _, f in ipairs(leaves(window:get_root_frame(), {})) do
		if f:get_type() == "List" then
			return tolua.cast(f, "GUI::List")
		end
	end
	return nil
end

-- say: prints one line where the reader sees it at once. files: the base
-- folder of the file dialog, nil for the folder the program runs in.
function dialogs.new(gui, say, files)
	local self = setmetatable({}, dialogs)
	self.gui, self.say = gui, say
	self.open = nil -- the name of the dialog on screen, nil when none is
	self.windows = {}
	self.details = {} -- per dialog, a function giving the rest of its "shown" line
	self.pending = nil -- the dialog to announce once it has been drawn
	self:build_message()
	self:build_colour()
	self:build_input()
	self:build_number()
	self:build_question()
	self:build_option()
	self:build_file(files)
	return self
end

-- Every dialog's popup cancel (Escape, a click outside) is its "cancel".
function dialogs:cancelled(name)
	self:answer(name, "cancel")
end

function dialogs:watch_cancel(name, window)
	self.windows[name] = window
	window.popup_cancel_signal:connect(self, "cancelled", name)
end

-- A message box is a popup, not a modal dialog: Escape or a click outside it
-- closes it (its popup_cancel_signal), and that click goes on to the frame
-- under it.
function dialogs:build_message()
	local box = GUI.MessageBox:new(self.gui.window)
	box:get_ok_button().pressed_signal:connect(self, "message_ok")
	self.message = box
	self:watch_cancel("message", box)
end

function dialogs:message_ok()
	self:answer("message", "ok")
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
	self.picker = picker
	self.colour = GUI.Color(64, 128, 192, 255)
	self:watch_cancel("colour", window)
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

-- A name, offered again the next time.
function dialogs:build_input()
	local d = GUI.StringInputDialog:new(self.gui.window)
	d.entered_string_signal:connect(self, "input_entered")
	self.input, self.name = d, "player"
	self:watch_cancel("input", d)
	self.details.input = function()
		return " " .. escaped(self.name)
	end
end

function dialogs:input_entered(text)
	self.name = text
	self:answer("input", "ok " .. escaped(text))
end

function dialogs:build_number()
	local d = GUI.NumericInputDialog:new(self.gui.window)
	d.entered_number_signal:connect(self, "number_entered")
	self.number, self.count = d, 5
	self:watch_cancel("number", d)
	self.details.number = function()
		return string.format(" %.10g", self.count)
	end
end

function dialogs:number_entered(value)
	self.count = value
	self:answer("number", string.format("ok %.10g", value))
end

-- The ids are what the answer line gives.
function dialogs:build_question()
	local d = GUI.QuestionInputDialog:new(self.gui.window)
	d:add_button(1, "Yes")
	d:add_button(2, "No")
	d.button_pressed_signal:connect(self, "question_answered")
	self.question = d
	self:watch_cancel("question", d)
end

function dialogs:question_answered(id)
	self:answer("question", "ok " .. id)
end

-- The first option is chosen until the user picks another.
function dialogs:build_option()
	local d = GUI.OptionInputDialog:new(self.gui.window)
	for _, level in ipairs({ "Easy", "Normal", "Hard" }) do
		d:add_option(level)
	end
	d.option_selected_signal:connect(self, "option_picked")
	self.option = d
	self:watch_cancel("option", d)
end

function dialogs:option_picked(index, text)
	self:answer("option", "ok " .. index .. " " .. escaped(text))
end

-- The file dialog stays inside its base folder; its mode is "open", "save",
-- "folder" or "several".
function dialogs:build_file(files)
	local d = GUI.FileDialog:new(self.gui.window)
	if files then
		-- A folder that cannot be entered changes nothing: the dialog stays in
		-- the folder the program runs in, and the user is told.
		local before = d:get_dir()
		d:set_dir(files)
		if d:get_dir() == before and files ~= before then
			self.say("no folder " .. escaped(files) .. "; the file dialog shows " .. escaped(before))
		end
	end
	-- Offered newest first: Images, then Text; at first both apply at once.
	d:add_filter("Text", "*.txt")
	d:add_filter("Images", "*.png")
	d.file_activated_signal:connect(self, "file_chosen")
	d.dir_selected_signal:connect(self, "file_chosen")
	d.multi_file_activated_signal:connect(self, "files_chosen")
	self.file = d
	self:watch_cancel("file", d)
	self.details.file = function()
		return " " .. self.file_mode .. " " .. escaped(d:get_dir())
	end
end

function dialogs:file_chosen(path)
	self:answer("file", "ok " .. escaped(path))
end

-- Several files: their count, then their paths joined by "|".
function dialogs:files_chosen()
	local d, paths = self.file, {}
	for i = 0, d:get_file_count() - 1 do
		paths[#paths + 1] = escaped(d:get_path(i))
	end
	self:answer("file", "ok " .. #paths .. " " .. table.concat(paths, "|"))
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

function dialogs:show_input()
	self.input:show("Your name:", self.name)
	self:opened("input")
end

function dialogs:show_number()
	self.number:show("How many (0 to 10):", 0, 10, 1, self.count)
	self:opened("number")
end

function dialogs:show_question()
	self.question:show("Play again?")
	self:opened("question")
end

function dialogs:show_option()
	self.option:show("Level:")
	self:opened("option")
end

function dialogs:show_file(mode_name, mode)
	self.file_mode = mode_name
	self.file:show(mode)
	self:opened("file")
end

-- One opening per mode of the file dialog: show_open, show_save, show_folder and show_several.
local file_modes = { open = "MODE_OPEN", save = "MODE_SAVE", folder = "MODE_OPEN_DIR", several = "MODE_OPEN_MULTI" }
for mode_name, mode in pairs(file_modes) do
	dialogs["show_" .. mode_name] = function(self)
		self:show_file(mode_name, GUI.FileDialog[mode])
	end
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

function dialogs:announce(name)
	local window = self.windows[name]
	local parts = parts_of(window)
	local names = {}
	for part in pairs(parts) do
		names[#names + 1] = part
	end
	table.sort(names)
	for _, part in ipairs(names) do
		self.say(place_line(name .. "." .. part, parts[part]))
	end
	local list = name == "file" and find_list(window)
	if list then
		-- The list's range pages by the rows its height holds.
		self.say(string.format("lines %s.list %d", name, math.floor(list:get_range():get_page())))
		for i = 0, list:get_size() - 1 do
			self.say(string.format("entry file %d [%s]", i, escaped(list:get_string(i))))
		end
	end
	local details = self.details[name]
	self.say("shown " .. name .. (details and details() or ""))
end

-- After each drawing: two frames after a dialog opened it has been laid out
-- and drawn, so its parts' places are final.
function dialogs:after_draw()
	local p = self.pending
	if not p then
		return
	end
	p.frames = p.frames + 1
	if p.frames >= 2 then
		self.pending = nil
		self:announce(p.name)
	end
end

dialogs.place_line = place_line

return dialogs
