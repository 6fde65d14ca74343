-- Main script for the reference generator: prints every number the script API registers (its constants with their values) and every function, one "value<TAB>table<TAB>name<TAB>number" or "function<TAB>table<TAB>name" line each.
-- A table reached by two paths is listed under both; only a cycle stops the walk.
local open = {}
local skip = { _G = true, _global_scripts = true, arg = true, math = true, string = true, table = true,
	io = true, os = true, debug = true, coroutine = true }

local function walk(t, path, depth)
	if open[t] or depth > 4 then
		return
	end
	open[t] = true
	local names = {}
	for k in pairs(t) do
		if type(k) == "string" then
			names[#names + 1] = k
		end
	end
	table.sort(names)
	for _, k in ipairs(names) do
		local v = rawget(t, k)
		if type(v) == "number" then
			io.write("value\t", path, "\t", k, "\t", string.format("%.17g", v), "\n")
		elseif type(v) == "function" then
			io.write("function\t", path, "\t", k, "\n")
		elseif type(v) == "table" and not (depth == 0 and skip[k]) and string.sub(k, 1, 1) ~= "." then
			walk(v, path == "" and k or path .. "." .. k, depth + 1)
		end
	end
	open[t] = nil
end

walk(_G, "", 0)
