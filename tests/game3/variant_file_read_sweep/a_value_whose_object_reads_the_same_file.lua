-- The file of VariantFileReadSweep.AReadOfTheSameFileThatAnErrorUnwindsGivesTheOuterReadItsPositionBack: the value "a" holds an object whose creation function reads "b" of the same file under its own pcall (counting in inner_errors the reads it caught failing) while "a" is read, then two plain values after it; "b" holds objects made by a creation function of their own. round() reads "a" from a fresh load of the file and says what it holds.
local factory = LuaIAPIFactory:get_singleton()
factory:register_type('PlainPart', function() return IAPIData() end)
inner_errors = 0
factory:register_type('SameFileReader', function()
	-- Guarded, as a script that can do without the other value guards it.
	if not pcall(function() vf:get('b') end) then inner_errors = inner_errors + 1 end
	return IAPIData()
end)

local function made(type_name)
	local o = Lua__IAPIData()
	o:tolua__set_instance({ persist_as = function() return type_name end })
	return o
end

local file = VariantFile()
file:set('a', { made('SameFileReader'), 42, 'after' })
file:set('b', { made('PlainPart'), made('PlainPart'), 7 })
assert(file:save(path) == 0)
file = nil

local function text_of(v)
	if type(v) == 'userdata' then
		return v.get_type and tostring(v:get_type()) or 'userdata'
	end
	return tostring(v)
end

function round()
	vf = VariantFile()
	local err = vf:load(path)
	local a = vf:get('a')
	if type(a) ~= 'userdata' or a:get_type() ~= Variant.VARIANT_ARRAY then
		return 'load ' .. tostring(err) .. ', a ' .. text_of(a)
	end
	local parts = {}
	for i = 0, a:size() - 1 do parts[#parts + 1] = text_of(a:array_get(i)) end
	return 'load ' .. tostring(err) .. ', a ' .. table.concat(parts, ' ')
end
