-- A theme loader over a script's painter opening the theme in themes/fonted,
-- whose label font is read from a font file of its own. The sweep's error
-- counts from the start of the open, so that it lands in each of the open's
-- calls into Lua in turn, among them the painter's calls while the font file
-- is read. The files the process holds open are counted (open_files).
BITMAPS, CHARACTERS = 0, 0
painter = GUI.Lua__Painter()
function painter:load_bitmap(path)
	BITMAPS = BITMAPS + 1
	return BITMAPS
end
function painter:remove_bitmap(id) end
function painter:font_add_char(font, character, bitmap, rect, offset)
	CHARACTERS = CHARACTERS + 1
end
function painter:is_bitmap_valid(id) return true end
painter:tolua__set_instance(painter)
skin = GUI.Skin()
theme_window = GUI.Window(painter, nil, skin)
fa = FileAccess:create()
cf = ConfigFile(fa)
loader = GUI.ThemeLoader(cf, theme_window)
loader:set_theme_path(themes)
local files = open_files()

local function open()
	loader:open("fonted")
end
-- A round: the theme's label font gets its characters, and no file is left open.
local function round()
	local characters = CHARACTERS
	open()
	return (CHARACTERS - characters) .. " characters, " .. (open_files() - files) .. " more files open"
end
CONTROL = round()
result = sweep(open, function()
	return next_round_with_file_closed(fa, round)
end, true)
