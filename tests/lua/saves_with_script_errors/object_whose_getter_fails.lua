-- Loaded before each store's own script: an object whose getter override answers its property 'b' with the marker of the last prepare; prepare('raise') makes that getter raise, prepare('caught') makes it raise and catch an error there and go on.
raised = 0
local mode
marker = nil

function object_whose_getter_fails()
	local o = Lua__IAPIData()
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
	return o
end

function prepare(m)
	mode = m
	marker = m == 'healthy' and 'first' or 'second'
end
