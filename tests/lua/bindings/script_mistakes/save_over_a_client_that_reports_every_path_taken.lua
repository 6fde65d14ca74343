local c = Lua__SQL_Client()
c:tolua__set_instance({ query = function() return OK end, cursor_is_at_end = function() return false end,
  cursor_get_column = function(self, i, v) return OK, 7 end, cursor_close = function() end,
  cursor_next = function() return true end, transaction_begin = function() return OK end,
  transaction_end = function() return OK end, transaction_cancel = function() return OK end })
print('saved ' .. IAPI_DB_SQL(c):save(IAPIData(), 'a'))
