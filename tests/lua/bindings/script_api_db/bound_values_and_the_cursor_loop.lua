-- The script of ScriptSQLTest.BoundValuesAndTheCursorLoop.
c = SQL_Client_SQLite(db_path)
assert(c:query('CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, size REAL, note TEXT)') == OK)
-- every value is bound: a quote in a value is only a character
assert(c:query('INSERT INTO t (name, size, note) VALUES (?, ?, ?)', { "it's", 1.5, Variant() }) == OK)
first = c:get_last_insert_ID('t', 'id')
assert(c:query('INSERT INTO t (name, size, note) VALUES (?, ?, ?)', { 'b', 2, 'x' }) == OK)
assert(c:query('INSERT INTO t (name, size, note) VALUES (?, ?, ?)', { 'c', 3, 'y' }) == OK)
local rows = {}
assert(c:query('SELECT id, name, size, note FROM t WHERE size < ? ORDER BY id', { 2.5 }) == OK)
while not c:cursor_is_at_end() do
  local row = {}
  for i = 0, 3 do
    local err, v = c:cursor_get_column(i, nil)
    row[#row + 1] = c:cursor_get_column_name(i) .. ':' .. c:cursor_get_column_type(i) .. '=' .. old_tostring(v)
  end
  rows[#rows + 1] = table.concat(row, ' ')
  c:cursor_next()
end
result = first .. '|' .. c:get_last_insert_ID('t', 'id') .. '|' .. table.concat(rows, '|')
