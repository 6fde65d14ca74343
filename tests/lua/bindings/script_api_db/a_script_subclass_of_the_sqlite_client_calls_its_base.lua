-- The script of ScriptSQLTest.AScriptSubclassOfTheSQLiteClientCallsItsBase.
heard = {}
c = Lua__SQL_Client_SQLite(db_path)
c:tolua__set_instance({
  query = function(self, statement, values)
    heard[#heard + 1] = statement
    return c:SQL_Client_SQLite__query(statement, values)
  end,
})
c:query('CREATE TABLE t (n INTEGER)')
c:query('INSERT INTO t VALUES (?)', { 41 })
c:SQL_Client_SQLite__query('UPDATE t SET n = n + ?', { 1 })
c:query('SELECT n FROM t')
local err, n = c:SQL_Client_SQLite__cursor_get_column(0, nil)
result = n .. ' ' .. #heard .. ' ' .. c:SQL_Client_SQLite__make_blob('\16', 1)
