-- The script of ScriptSQLTest.BlobsGoInAndComeBackByteForByte.
c = SQL_Client_SQLite(db_path)
assert(c:query('CREATE TABLE b (id INTEGER PRIMARY KEY, data BLOB)') == OK)
-- a literal that the client makes from the bytes of a string (the count cut to them)
literal = c:make_blob('\0\1\255A', 100)
assert(c:query('INSERT INTO b (data) VALUES (' .. literal .. ')') == OK)
-- and a byte array bound as a value
local v = Variant(Variant.BYTE_ARRAY, 3)
v:array_set_byte(0, 7) v:array_set_byte(1, 0) v:array_set_byte(2, 200)
assert(c:query('INSERT INTO b (data) VALUES (?)', { v }) == OK)
local got = {}
c:query('SELECT data FROM b ORDER BY id')
while not c:cursor_is_at_end() do
  local err, blob = c:cursor_get_column(0, nil)
  local bytes = {}
  for i = 0, blob:size() - 1 do bytes[#bytes + 1] = blob:array_get_byte(i) end
  got[#got + 1] = old_tostring(blob:get_type() == Variant.BYTE_ARRAY) .. ':' .. table.concat(bytes, ',')
  c:cursor_next()
end
result = table.concat(got, ' ') .. ' ' .. c:make_blob({ 1, 171, 300 }, 2) .. c:make_blob('', 5)
