-- The script of ScriptSQLTest.TheDatabaseKeepsItsClientAlive.
c = nil
db = IAPI_DB_SQL(SQL_Client_SQLite(db_path))
for i = 1, 6 do collectgarbage('collect') end
assert(db:save(IAPIData(), '/a') == OK)
result = db:get_ID('/a')
