-- The script of ScriptSQLTest.TheEngineQueriesThroughAScriptClient.
heard = {}
c = Lua__SQL_Client()
c:tolua__set_instance({
  query = function(self, statement, values)
    heard[#heard + 1] = statement .. ' [' .. table.concat(values, ',') .. ']'
    return OK
  end,
  cursor_is_at_end = function(self) return self.rows == 0 end,
  cursor_next = function(self) self.rows = self.rows - 1 return self.rows > 0 end,
  cursor_get_column = function(self, i, old) return OK, 'path' .. i end,
  cursor_close = function(self) end,
  rows = 1,
})
db = IAPI_DB_SQL(c)
result = db:get_path(7) .. '|' .. table.concat(heard, '|')
