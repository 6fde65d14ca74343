-- Programs started in each way a script can, each writing its own ignored and blocked
-- signal masks: "popen.txt" through io.popen, "execute.txt" through os.execute, and
-- "shell.txt" through the shell service, whose opener the test puts on the PATH.
local masks = "grep -E '^Sig(Ign|Blk):' /proc/self/status"
local p = io.popen(masks)
local text = p:read("*a")
p:close()
local out = io.open("popen.txt", "w")
out:write(text)
out:close()

os.execute(masks .. " > execute.txt")

Shell:get_singleton():execute("shell.txt")
