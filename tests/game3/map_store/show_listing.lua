-- Prints each value of each record of the listing file arg[1] as "<record> <key> <hex of the bytes>" lines, keys sorted.
local list = assert(loadfile(arg[1]))()
for i, rec in ipairs(list) do
  local keys = {}
  for k in pairs(rec) do keys[#keys + 1] = k end
  table.sort(keys)
  for _, k in ipairs(keys) do
    assert(type(rec[k]) == 'string')
    io.write(i, ' ', k, ' ', (string.gsub(rec[k], '.', function(c) return string.format('%02x', c:byte()) end)), '\n')
  end
end
