-- The services a script can make that become the program's own while they live (the shell,
-- the application object): once the script's is collected, the one it took over from is
-- the singleton again, also when several are dropped out of order, and the clipboard and
-- the editors' copy and paste work through it; the other services refuse to take over.
-- Prints one line per step.

local function collect()
	collectgarbage()
	collectgarbage()
end

local function check(name, class, make)
	local start = class:get_singleton()
	local first = make()
	local second = make()
	local took_over = class:get_singleton() == second
	first = nil
	collect()
	local kept = class:get_singleton() == second
	second = nil
	collect()
	print(name, start ~= nil, took_over, kept, class:get_singleton() == start)
end

local main = Main:create()
local function script_shell()
	local o = Lua__Shell()
	o:tolua__set_instance({ execute = function() end })
	return o
end
local function script_main()
	local o = Lua__Main()
	o:tolua__set_instance({})
	return o
end
check("Shell", Shell, script_shell)
check("Main", Main, script_main)

-- The other services a script can make refuse to take over from the one there
-- is: it stays the singleton while theirs live and after they go.
local function kept(name, class, make)
	local start = class:get_singleton()
	local made = pcall(function() local a = make() local b = make() collect() end)
	collect()
	print(name, start ~= nil, made, class:get_singleton() == start)
end
local loop = SceneMainLoop()
local map_data = Quorvel.MapData()
local function script_object(class, ...)
	local o = class(...)
	o:tolua__set_instance({})
	return o
end
kept("Renderer", Renderer, function() return script_object(Lua__Renderer) end)
kept("SceneMainLoop", SceneMainLoop, function() return SceneMainLoop() end)
kept("Lua__SceneMainLoop", SceneMainLoop, function() return script_object(Lua__SceneMainLoop) end)
kept("MapData", Quorvel.MapData, function() return Quorvel.MapData() end)
kept("LuaIAPIFactory", LuaIAPIFactory, function() return LuaIAPIFactory() end)
kept("IAPI_Persist", IAPI_Persist, function() return script_object(Lua__IAPI_Persist, IAPI_DB:get_singleton()) end)
kept("MemoryPoolStatic", MemoryPoolStatic, function() return Lua__MemoryPoolStatic() end)

-- Made, dropped inside a protected call that raises, and collected.
pcall(function() local o = Lua__Shell() o:tolua__set_instance({}) error("dropped") end)
pcall(function() local o = Lua__Main() o:tolua__set_instance({}) error("dropped") end)
collect()
print("after pcall", Shell:get_singleton() ~= nil, Main:get_singleton() == main)

-- The clipboard (the shell ends what it puts with a line feed), then copy and
-- paste in a line editor and a text editor, by their keys.
print("clipboard", pcall(function()
	Shell:get_singleton():clipput("written")
	return (string.gsub(Shell:get_singleton():clipget(), "\n$", ""))
end))
local w = GUI.Window(GUI.Lua__Painter(), nil, GUI.Skin())
local root = GUI.VBoxContainer()
w:set_root_frame(root)
local function press(frame, unicode, key, mods)
	w:set_focus(frame)
	w:key(unicode, key, true, false, mods or 0)
	w:key(unicode, key, false, false, mods or 0)
end
-- Selects the whole text of a line editor, or by keys the row of a text editor.
local function select_line(edit)
	edit:select_all()
end
local function select_row(edit)
	press(edit, 0, KEY_HOME)
	press(edit, 0, KEY_END, KEY_MASK_SHIFT)
end
local function copy_and_paste(from, to, text, select)
	root:add_frame(from)
	root:add_frame(to)
	from:set_text(text)
	select(from)
	press(from, 0, KEY_c, KEY_MASK_CTRL)
	press(to, 0, KEY_v, KEY_MASK_CTRL)
	return (string.gsub(to:get_text(), "\n+$", ""))
end
print("line editor", copy_and_paste(GUI.LineEdit(""), GUI.LineEdit(""), "lantern", select_line))
print("text editor", copy_and_paste(GUI.TextEdit(), GUI.TextEdit(), "oil", select_row))
