-- An SQL object database deleted by its client's query override while it renames an object: the delete is refused.
local db
local c = Lua__SQL_Client()
c:tolua__set_instance({ query = function() db:delete() return OK end, cursor_is_at_end = function() return true end,
  cursor_close = function() end, cursor_next = function() return false end })
db = IAPI_DB_SQL(c)
print('renamed ' .. db:set_path(1, '/x'))
