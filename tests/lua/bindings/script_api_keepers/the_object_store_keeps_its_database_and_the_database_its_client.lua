-- The object store keeps the database it was given, and the database its client, until the store is given another.
function make()
	client = SQL_Client_SQLite(':memory:')
	database = IAPI_DB_SQL(client)
	IAPI_Persist:get_singleton():set_db(database)
end
kept_names = { 'client', 'database' }
function drop()
	client, database = nil, nil
end
function use()
	IAPI_Persist:get_singleton():load(1)
	result = IAPI_Persist:get_singleton():get_db() ~= nil
end
function free()
	IAPI_Persist:get_singleton():set_db(nil)
end
