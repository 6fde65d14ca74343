-- A named-value file holding an object whose getter override answers one of its properties; prepare('raise') makes that getter raise, prepare('caught') makes it raise and catch an error there and go on.
raised = 0
file = folder .. '/values.bin'
local mode, marker
local o = Lua__IAPIData()
o:IAPIData__set('a', 1)
o:IAPIData__set('b', 'base')
o:tolua__set_instance({
	get = function(self, path)
		if path ~= 'b' then
			return o:IAPIData__get(path)
		end
		if mode == 'raise' then
			raised = raised + 1
			error('the getter failed', 0)
		elseif mode == 'caught' then
			pcall(error, 'an error the getter catches')
		end
		return marker
	end,
})
vf = VariantFile()
vf:set('object', o)

function prepare(m)
	mode = m
	marker = m == 'healthy' and 'first' or 'second'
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
