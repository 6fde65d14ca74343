-- Main script for the reference generator: prints every number the script API registers (its constants with their values) and every function, one "value<TAB>table<TAB>name<TAB>number" or "function<TAB>table<TAB>name" line each, then the named properties of each property-bearing class.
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

-- Properties ---------------------------------------------------------------
-- One "property<TAB>class<TAB>name<TAB>type<TAB>hint kind<TAB>hint<TAB>value"
-- line for each property that a fresh object of the class lists, in its own
-- order, with the value that object answers when it is a number, a boolean or
-- a text. Classes whose objects only the renderer makes are made by it; a
-- class that a plain call cannot make (it needs arguments) is left out.

local function clean(v)
	return (string.gsub(tostring(v), "[\t\n\r]", " "))
end

-- The names of a table's upper-case numbers by value ("INT" for Variant.INT).
local function names_of(t, prefix)
	local names = {}
	for k, v in pairs(t) do
		if type(k) == "string" and type(v) == "number" and string.upper(k) == k and string.find(k, "^" .. prefix) then
			-- Of two names for one value (RECT3 and AABB), the first in order.
			if not names[v] or k < names[v] then
				names[v] = k
			end
		end
	end
	return names
end

local function is_property_bearing(class)
	for _ = 1, 64 do
		if class == nil then
			return false
		elseif class == IAPI then
			return true
		end
		class = getmetatable(class)
	end
	return false
end

local bearing = {}
local function find_classes(t, path, depth)
	if open[t] or depth > 3 then
		return
	end
	open[t] = true
	local names = {}
	for k, v in pairs(t) do
		if type(k) == "string" and type(v) == "table" and string.sub(k, 1, 1) ~= "." and not (depth == 0 and skip[k]) then
			names[#names + 1] = k
		end
	end
	table.sort(names)
	for _, k in ipairs(names) do
		local v = rawget(t, k)
		local p = path == "" and k or path .. "." .. k
		-- A hook class lists what its engine class lists.
		if is_property_bearing(v) and not string.find(k, "^Lua__") then
			bearing[#bearing + 1] = { path = p, class = v }
		end
		find_classes(v, p, depth + 1)
	end
	open[t] = nil
end
find_classes(_G, "", 0)

local renderer
local made_by_renderer = {
	Material = "create_material", Texture = "create_texture", Light = "create_light",
	Surface = "create_surface", Mesh = "create_mesh", Skeleton = "create_skeleton", Shader = "create_shader",
}
local function make(entry)
	local maker = made_by_renderer[entry.path]
	if maker then
		if renderer == nil then
			local made = pcall(function() Main:create(VideoMode(16, 16, false, true)) end)
			renderer = made and Renderer:get_singleton() or false
		end
		if renderer then
			local ok, object = pcall(renderer[maker], renderer)
			return ok and object or nil
		end
		return nil
	end
	if not rawget(entry.class, "new_local") then
		return nil
	end
	local ok, object = pcall(entry.class.new_local, entry.class)
	return ok and object or nil
end

local variant_types = names_of(Variant, "")
local hint_kinds = names_of(IAPI.PropertyHint, "HINT_")
for _, entry in ipairs(bearing) do
	local object = make(entry)
	local list = object and List_IAPI__PropertyInfo_()
	if list and pcall(object.get_property_list, object, list) then
		for i = 0, list:size() - 1 do
			local info = list[i]
			local hint_ok, hint = pcall(object.get_property_hint, object, info.path)
			local kind = hint_ok and hint_kinds[hint.type] or "HINT_NONE"
			local got, value = pcall(object.get, object, info.path)
			local shown = ""
			if got and type(value) == "number" and value == math.floor(value) and math.abs(value) < 2 ^ 53 then
				shown = string.format("%d", value)
			elseif got and type(value) == "number" then
				-- The engine's numbers are floats: seven digits give each back.
				shown = string.format("%.7g", value)
			elseif got and type(value) == "boolean" then
				shown = tostring(value)
			elseif got and type(value) == "string" then
				shown = string.format("%q", value)
			end
			io.write("property\t", entry.path, "\t", clean(info.path), "\t", variant_types[info.type] or tostring(info.type),
					"\t", kind, "\t", hint_ok and clean(hint.hint) or "", "\t", clean(shown), "\n")
		end
	end
end
