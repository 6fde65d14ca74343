-- A named-value file holding an object whose getter fails as object_whose_getter_fails.lua makes it.
file = folder .. '/values.bin'
local o = object_whose_getter_fails()
o:IAPIData__set('a', 1)
vf = VariantFile()
vf:set('object', o)

local prepare_getter = prepare
function prepare(m)
	prepare_getter(m)
	vf:set('marker', marker)
end

function save(m)
	prepare(m)
	return vf:save(file)
end

-- The marker as the file gives it back.
function stored()
	local back = VariantFile()
	back:load(file)
	return tostring(back:get('marker'))
end
