-- A script that reads one line of an endless program and closes it: the close returns once
-- the program has ended ("child.pid" holds the program's id, "closed.txt" what was read).
-- Then it writes to a program that has ended without reading, and goes on.
local p = io.popen("sh -c 'echo $$ > child.pid; while :; do echo line; done' 2>/dev/null")
local first = p:read("*l")
p:close()
local closed = io.open("closed.txt", "w")
closed:write(first)
closed:close()

local gone = io.popen("true", "w")
gone:write(string.rep("x", 1000000))
gone:close()
io.open("went_on.txt", "w"):close()
