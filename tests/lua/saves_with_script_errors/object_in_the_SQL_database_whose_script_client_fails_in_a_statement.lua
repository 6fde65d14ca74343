-- An object of the SQL object database over a script's client; prepare('raise') makes the client's query override raise in the save's UPDATE, prepare('caught') makes it raise and catch an error there and go on.
raised = 0
file = folder .. '/objects.db'
local mode
local c = Lua__SQL_Client_SQLite(file)
c:tolua__set_instance({
	query = function(self, statement, values)
		if string.find(statement, 'UPDATE', 1, true) == 1 then
			if mode == 'raise' or mode == 'raise_through_override' then
				raised = raised + 1
				fail(mode, 'the client failed')
			elseif mode == 'caught' then
				pcall(error, 'an error the client catches')
			else
				handle(mode)
			end
		end
		return c:SQL_Client_SQLite__query(statement, values)
	end,
})
make_object_tables(c)
db = IAPI_DB_SQL(c)
local o = IAPIData()
-- A first save makes the row that the saves of the cases update.
o:set('b', 'none')
db:save(o, '/saved')

function prepare(m)
	mode = m
	o:set('b', m == 'healthy' and 'first' or 'second')
end

function save(m)
	prepare(m)
	return db:save(o, '/saved')
end

-- The property as the database gives it back.
function stored()
	return stored_property(db, o)
end
