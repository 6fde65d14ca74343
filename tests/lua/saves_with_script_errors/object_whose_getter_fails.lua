-- Loaded before each store's own script: an object whose getter override answers its property 'b' with the marker of the last prepare (prepare('raise') makes that getter raise, prepare('caught') makes it raise and catch an error there and go on), and what the object databases' cases share.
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

-- The tables of an SQL object database, made through its client.
function make_object_tables(c)
	c:query('CREATE TABLE objects (id INTEGER PRIMARY KEY, path TEXT UNIQUE, type TEXT, creation_params BLOB, data BLOB)')
	c:query('CREATE TABLE dependencies (id INTEGER, depends_id INTEGER)')
end

-- The object's property 'b' as the database gives it back.
function stored_property(p_db, p_object)
	local back = IAPIData()
	p_db:load(back, p_object:get_ID())
	return tostring(back:get('b'))
end
