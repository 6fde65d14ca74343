-- Makes a store anew where a deleted one was, as a player puts a backup back or a game makes its database again.
local function inode(path)
  local f = io.popen("stat -c %i '" .. path .. "' 2>/dev/null")
  local number = f:read("*l")
  f:close()
  return number
end

-- Deletes the folder or file at the path (no database holds it), then makes
-- empty ones beside it (make(name)) until one has its inode, which the file
-- system gives the next thing made there (64 tries at most: other programs
-- may take it first), and puts that one in its place. Prints whether the new
-- store has the deleted one's inode.
function make_anew(path, make)
  local before = inode(path)
  os.execute("rm -rf '" .. path .. "'")
  local made = {}
  for i = 1, 64 do
    local name = path .. ".made" .. i
    make(name)
    table.insert(made, name)
    if inode(name) == before then
      break
    end
  end
  -- The one of the inode, or else the last made.
  os.rename(table.remove(made), path)
  for _, name in ipairs(made) do
    os.execute("rm -rf '" .. name .. "'")
  end
  print("same inode", inode(path) == before)
end
