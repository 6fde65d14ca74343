-- Runs the game example's main script (the working directory's main.lua) under a line hook, and prints at its end every line of it that ran.
local ran = {}
debug.sethook(function(_, line)
	if debug.getinfo(2, "S").source == "@main.lua" then
		ran[line] = true
	end
end, "l")
require("main.lua")
debug.sethook()
local lines = {}
for line in pairs(ran) do
	lines[#lines + 1] = line
end
table.sort(lines)
print("ran lines " .. table.concat(lines, " "))
