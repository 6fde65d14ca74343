-- An object of the file object database whose getter override answers one of its properties; prepare('raise') makes that getter raise, prepare('caught') makes it raise and catch an error there and go on.
raised = 0
local dir = folder .. '/objects'
DirAccess:create():make_dir(dir)
db = IAPI_DB_File(dir)
local mode, marker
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

function prepare(m)
	mode = m
	marker = m == 'healthy' and 'first' or 'second'
end

function save(m)
	prepare(m)
	local answer = db:save(o, '/saved')
	file = dir .. '/' .. o:get_ID()
	return answer
end

-- The property as the database gives it back.
function stored()
	local back = IAPIData()
	db:load(back, o:get_ID())
	return tostring(back:get('b'))
end
