-- A minimal main script: prints the arguments the program was started with, then returns.
print("arguments:")
print("arg[-1] = " .. arg[-1])
local i = 0
while arg[i] ~= nil do
	print("arg[" .. i .. "] = " .. arg[i])
	i = i + 1
end
