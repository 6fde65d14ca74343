-- How many of Lua's nested C calls are left where a script runs, and a way to run a function where only a few are left; a test puts this before the script that uses it.

-- How many C levels are left here (each of string.gsub's callbacks takes one).
local function levels_left()
	local depth = 0
	local function again() depth = depth + 1 string.gsub("x", "x", again) end
	pcall(again)
	return depth
end

-- Runs f where p_left C levels are left; f's first result.
local function with_levels_left(p_left, f)
	if levels_left() <= p_left then
		return f()
	end
	local result
	string.gsub("x", "x", function() result = with_levels_left(p_left, f) end)
	return result
end
