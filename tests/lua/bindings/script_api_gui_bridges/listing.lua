function listing(fs)
  local names = {}
  assert(not fs:list_dir_begin())
  while true do
    local name, is_dir = fs:get_next()
    if name == '' then break end
    if name ~= '.' and name ~= '..' then names[#names + 1] = name .. (is_dir and '/' or '') end
  end
  table.sort(names)
  return table.concat(names, ' ')
end
