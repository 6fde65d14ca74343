-- A skinned menu: Play prints, Options opens a second window, the rows below open the dialogs (dialogs.lua) and prints what they return, Quit (or Escape, or closing the window) ends the program.
-- The underlined letters act from the keyboard too (P, O and Q, alone or with Alt; C closes the second window).
-- Started with "snapshot", it lays the menu out, prints each button's text and place, and ends.
-- Otherwise, once the menu is drawn, it prints "place menu.<button> at X Y size W H" for every button and then "menu ready";
-- after the window is resized it prints "resized W H", then the buttons' new places and "menu ready" again.
-- This script's folder, from its chunk name (res://main.lua, or the path the
-- script was started by); the examples' shared folder lies beside it.
local HERE = string.match(debug.getinfo(1, "S").source, "^@?(.*/)") or ""
-- Chunk names leave off "res://"; a relative one lies under it.
if not HERE:find("^/") and not HERE:find("^%a+://") then HERE = "res://" .. HERE end
local host = require(HERE .. "gui_host.lua")
local dialogs = require(HERE .. "dialogs.lua")

-- Arguments: "snapshot", and "files=<folder>" for the file dialog's base
-- folder (else the environment's KESTRIN_MENU_FILES, else the folder the
-- program runs in).
local snapshot = false
local files = os.getenv("KESTRIN_MENU_FILES")
for i = 1, #arg do
	if arg[i] == "snapshot" then
		snapshot = true
	elseif string.sub(arg[i], 1, 6) == "files=" then
		files = string.sub(arg[i], 7)
	end
end
if files == "" then
	files = nil
end

-- Output read by someone watching (or a program reading a pipe) while the menu runs: each line goes out at once.
local function say(line)
	print(line)
	io.stdout:flush()
end
-- Tall enough for the file dialog (three quarters of the window) to show a
-- good number of its list's rows.
local WIDTH, HEIGHT = 640, 600
local gui = host.open("kestrin menu example", WIDTH, HEIGHT, HERE .. "themes", "plain")

local ui = {}
load_gui(ui, {
	type = GUI.CenterContainer,
	name = "root",
	{
		type = GUI.VBoxContainer,
		name = "menu",
		"Kestrin",
		{ type = { GUI.Button, "&Play" }, name = "buttons" },
		{ type = { GUI.Button, "&Options" }, name = "buttons" },
		{ type = { GUI.Button, "&Quit" }, name = "buttons" },
		{
			type = GUI.HBoxContainer,
			{ type = { GUI.Button, "Message" }, name = "dialog_buttons", opens = "show_message" },
			{ type = { GUI.Button, "Colour" }, name = "dialog_buttons", opens = "show_colour" },
			{ type = { GUI.Button, "Ask" }, name = "dialog_buttons", opens = "show_question" },
			{ type = { GUI.Button, "Pick" }, name = "dialog_buttons", opens = "show_option" },
		},
		{
			type = GUI.HBoxContainer,
			{ type = { GUI.Button, "Name" }, name = "dialog_buttons", opens = "show_input" },
			{ type = { GUI.Button, "Number" }, name = "dialog_buttons", opens = "show_number" },
			{ type = { GUI.Button, "Open" }, name = "dialog_buttons", opens = "show_open" },
			{ type = { GUI.Button, "Save" }, name = "dialog_buttons", opens = "show_save" },
			{ type = { GUI.Button, "Folder" }, name = "dialog_buttons", opens = "show_folder" },
			{ type = { GUI.Button, "Several" }, name = "dialog_buttons", opens = "show_several" },
		},
	},
})
gui.window:set_root_frame(ui.root)

-- The second window: beside the menu and over part of it, hidden until Options opens it.
local options = GUI.Window:new(gui.window, GUI.Window.MODE_NORMAL, GUI.Window.SIZE_NORMAL)
local options_ui = {}
load_gui(options_ui, {
	type = GUI.CenterContainer,
	name = "root",
	{
		type = GUI.VBoxContainer,
		"Options",
		"Nothing yet.",
		{ type = { GUI.Button, "&Close" }, name = "close" },
	},
})
-- A raised panel of its own, so it stands out from the menu's backdrop.
options_ui.root:set_stylebox_override(GUI.StyleBox(2, GUI.Color(60, 60, 96), GUI.Color(150, 150, 210), GUI.Color(20, 20, 40)))
options:set_root_frame(options_ui.root)
options:set_size(GUI.Point(130, 110))
options:set_pos(GUI.Point(WIDTH / 2 + 90, HEIGHT / 2 - 60))

-- Slots are methods of this table, which lives as long as the main chunk runs.
local actions = {}
function actions:play()
	say("Play pressed")
end
function actions:open_options()
	say("Options opened")
	options:show()
end
function actions:close_options()
	say("Options closed")
	options:hide()
end
function actions:quit()
	say("Quit pressed")
	gui.quit = true
end

-- Each button with its slot; the underlined letter calls the same slot.
local bound = {
	{ ui.buttons[1], "play" },
	{ ui.buttons[2], "open_options" },
	{ ui.buttons[3], "quit" },
	{ options_ui.close, "close_options" },
}
for _, b in ipairs(bound) do
	local button, slot = b[1], b[2]
	button.pressed_signal:connect(actions, slot)
	gui:add_accelerator(button, function()
		actions[slot](actions)
	end)
end

local menu_dialogs = dialogs.new(gui, say, files)
for _, b in ipairs(ui.dialog_buttons) do
	b.pressed_signal:connect(menu_dialogs, b.opens)
end
gui.popup_open = function()
	return menu_dialogs:popup_open()
end

gui.on_escape = function()
	say("Escape")
	gui.quit = true
end
gui.on_close = function()
	say("window closed")
	gui.quit = true
end

-- Music while the menu is open: the examples' chime and song (../shared).
-- No scene loop runs here, so the Ogg stream is decoded from the menu's own frame.
local music = require(HERE .. "../shared/music.lua").new()
if music then
	music:play()
	say("music playing")
end
gui.on_iteration = function(seconds)
	if music then
		music:poll(seconds)
	end
	menu_dialogs:iteration()
end

if snapshot then
	local frames = 0
	gui.after_draw = function()
		frames = frames + 1
		if frames == 2 then
			for _, b in ipairs(ui.buttons) do
				local p, s = b:get_global_pos(), b:get_size_cache()
				print(string.format("button %s at %d %d size %d %d", b:get_text(), p.x, p.y, s.x, s.y))
			end
			gui.quit = true
		end
	end
else
	say("menu open; Escape quits")
	-- The places are printed two frames after the menu was laid out: at the
	-- start, and again after each resize.
	local frames, print_at = 0, 2
	gui.on_resize = function(width, height)
		say(string.format("resized %d %d", width, height))
		print_at = frames + 2
	end
	gui.after_draw = function()
		frames = frames + 1
		if frames == print_at then
			local all = {}
			for _, b in ipairs(ui.buttons) do
				all[#all + 1] = b
			end
			for _, b in ipairs(ui.dialog_buttons) do
				all[#all + 1] = b
			end
			for _, b in ipairs(all) do
				say(dialogs.place_line("menu." .. b:get_text(), b))
			end
			say("menu ready")
		end
		menu_dialogs:after_draw()
	end
end
gui:run()
