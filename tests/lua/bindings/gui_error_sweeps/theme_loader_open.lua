-- A theme loader over a configuration file (cf, read through the script's
-- own file access fa) whose entry signal has two slots: the first arms the
-- sweep's error, which then lands in the emission's next steps (the second
-- slot's call) while the loader opens the theme in themes/plain.
skin = GUI.Skin()
theme_window = GUI.Window(GUI.Lua__Painter(), nil, skin)
fa = FileAccess:create()
cf = ConfigFile(fa)
loader = GUI.ThemeLoader(cf, theme_window)
loader:set_theme_path(themes)
local margin = skin:find_constant("C_LABEL_MARGIN")
receiver = {}
function receiver:first(section, key, value) arm_here() end
function receiver:second(section, key, value) end
cf.read_entry_signal:connect(receiver, "first")
cf.read_entry_signal:connect(receiver, "second")

local function open()
	loader:open("plain")
end
-- A round: with the skin at its defaults, a read of the theme's file by the
-- script alone changes nothing; then the theme opened sets the margin.
cf:set_path(themes .. "/plain/skin.cfg")
local function round()
	skin:set_default()
	local default = skin:get_constant(margin)
	cf:load()
	local own = skin:get_constant(margin) == default and "default" or "changed"
	open()
	return own .. ", then " .. skin:get_constant(margin)
end
CONTROL = round()
result = sweep(open, function()
	return next_round_with_file_closed(fa, round)
end)
