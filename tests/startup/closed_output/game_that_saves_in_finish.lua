-- A game that prints on both of its streams while it finishes, then saves, as a game
-- piped into another program does when a Ctrl+C ends both: the file "ready" says it runs,
-- "save.cfg" holds its save, and "ended" says the main script ran to its end.
local main = Main:create()
local loop = Lua__SceneMainLoop()
local quit = false
local ready = false

-- Everything that reaches the standard streams: print, a flush, more than a pipe holds,
-- the error stream, ERROR's traceback, and the traceback of an override that raises.
local function say_goodbye()
	print("finishing")
	io.stdout:flush()
	print(string.rep("x", 200000))
	io.stderr:write("finishing\n")
	io.stderr:write(string.rep("y", 200000) .. "\n")
	ERROR("a report while finishing")
	local o = Lua__IAPIData()
	o:tolua__set_instance({ get = function() error("an override that raises while finishing") end })
	pcall(o.get, o, "x")
	io.stdout:flush()
end

local function save()
	local cf = ConfigFile(FileAccess:create())
	cf:set_path("save.cfg")
	local slot = {}
	function slot:write()
		cf:set_section("game")
		cf:add_entry("score", "42", "")
	end
	cf.write_entry_signal:connect(slot, "write")
	print("saved " .. cf:save())
end

loop:tolua__set_instance({
	iteration_user = function(self, time)
		if not ready then
			ready = true
			io.open("ready", "w"):close()
		end
		return quit
	end,
	request_quit_user = function(self)
		quit = true
	end,
	finish_user = function(self)
		say_goodbye()
		save()
	end,
})
main:set_main_loop(loop)
main:run()
print("run returned")
io.open("ended", "w"):close()
