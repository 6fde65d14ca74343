-- An object of the SQL object database whose getter fails as object_whose_getter_fails.lua makes it.
file = folder .. '/objects.db'
local c = SQL_Client_SQLite(file)
c:query('CREATE TABLE objects (id INTEGER PRIMARY KEY, path TEXT UNIQUE, type TEXT, creation_params BLOB, data BLOB)')
c:query('CREATE TABLE dependencies (id INTEGER, depends_id INTEGER)')
db = IAPI_DB_SQL(c)
local o = object_whose_getter_fails()

function save(m)
	prepare(m)
	return db:save(o, '/saved')
end

-- The property as the database gives it back.
function stored()
	local back = IAPIData()
	db:load(back, o:get_ID())
	return tostring(back:get('b'))
end
