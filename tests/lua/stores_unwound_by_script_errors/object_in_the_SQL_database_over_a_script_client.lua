-- An object of the SQL object database over a script's client whose query override calls the base; round(marker) saves the object with the marker as its property 'b' and answers the save's answer.
client = Lua__SQL_Client_SQLite(file)
client:tolua__set_instance({
	query = function(self, statement, values)
		return client:SQL_Client_SQLite__query(statement, values)
	end,
})
client:query('CREATE TABLE objects (id INTEGER PRIMARY KEY, path TEXT UNIQUE, type TEXT, creation_params BLOB, data BLOB)')
client:query('CREATE TABLE dependencies (id INTEGER, depends_id INTEGER)')
db = IAPI_DB_SQL(client)
object = IAPIData()

function round(marker)
	object:set('b', marker)
	return db:save(object, '/saved')
end
