-- An object of the SQL object database whose getter fails as object_whose_getter_fails.lua makes it.
file = folder .. '/objects.db'
local c = SQL_Client_SQLite(file)
make_object_tables(c)
db = IAPI_DB_SQL(c)
local o = object_whose_getter_fails()

function save(m)
	prepare(m)
	return db:save(o, '/saved')
end

-- The property as the database gives it back.
function stored()
	return stored_property(db, o)
end
