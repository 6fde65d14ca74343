-- The named properties of a fresh object of each class named after the base folder: one
-- "class<TAB>name<TAB>value" line each, the value written as the reference writes it (an
-- integer whole, another number with seven digits, a boolean as a word, a text quoted), or
-- "class<TAB>(not made)" for a class that neither the renderer nor a plain new_local makes.
local function shown(value)
	if type(value) == "number" and value == math.floor(value) and math.abs(value) < 2 ^ 53 then
		return string.format("%d", value)
	elseif type(value) == "number" then
		return string.format("%.7g", value)
	elseif type(value) == "boolean" then
		return tostring(value)
	elseif type(value) == "string" then
		return string.format("%q", value)
	end
	return ""
end

local function clean(text)
	return (string.gsub(text, "[\t\n\r]", " "))
end

-- Objects that only the renderer makes, by what makes them.
local made_by_renderer = {
	Material = "create_material", Texture = "create_texture", Light = "create_light",
	Surface = "create_surface", Mesh = "create_mesh", Skeleton = "create_skeleton", Shader = "create_shader",
}
local renderer
local function fresh(path, class)
	local maker = made_by_renderer[path]
	if maker then
		if renderer == nil then
			local main_made = pcall(function() Main:create(VideoMode(16, 16, false, true)) end)
			renderer = main_made and Renderer:get_singleton() or false
		end
		if renderer then
			return pcall(renderer[maker], renderer)
		end
		return false
	end
	if class and rawget(class, "new_local") then
		return pcall(class.new_local, class)
	end
	return false
end

for i = 1, #arg do
	local path = arg[i]
	local class = _G
	for part in string.gmatch(path, "[^.]+") do
		class = class and rawget(class, part)
	end
	local made, object = fresh(path, class)
	if made and object then
		local list = List_IAPI__PropertyInfo_()
		object:get_property_list(list)
		for k = 0, list:size() - 1 do
			local name = list[k].path
			io.write(path, "\t", clean(name), "\t", clean(shown(object:get(name))), "\n")
		end
	else
		io.write(path, "\t(not made)\n")
	end
end
