-- Prints every argument, one line each, from -1 up to the first missing one.
print('arg[-1]=' .. arg[-1])
local i = 0
while arg[i] ~= nil do print('arg[' .. i .. ']=' .. arg[i]) i = i + 1 end
