-- A game that writes on its standard streams while it saves and while a file of its own
-- is open: "x.cfg" holds its save, "own.txt" its own file, "result.txt" the save's answer,
-- and "fds.txt" what the program's descriptors 0, 1 and 2 were while its own file was open.
local cf = ConfigFile:new(FileAccess:create())
cf:set_path("x.cfg")
local w = {}
function w:write()
	io.stderr:write("log: saving\n")
	print("printed while saving")
	io.stdout:flush()
	cf:set_section("s")
	for i = 1, 3 do
		cf:add_entry("k" .. i, "v" .. i, "")
	end
end
cf.write_entry_signal:connect(w, "write")
local result = cf:save()
print(result)

local own = io.open("own.txt", "w")
own:write("own text\n")
io.stderr:write("log: own file open\n")
print("printed with own file open")
io.stdout:flush()
-- The shell's parent is this program: what its descriptors lead to, as the system tells.
os.execute("for n in 0 1 2; do echo \"$n $(readlink /proc/$PPID/fd/$n)\"; done > fds.txt")
own:close()

local answer = io.open("result.txt", "w")
answer:write(tostring(result))
answer:close()
