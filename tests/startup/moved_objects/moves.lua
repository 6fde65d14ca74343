-- Objects saved again under new paths, on the object database the settings name. The test sets RUN ("first" or
-- "next") in front of this file. The first run saves and moves, then prints; a later run only prints. Each line is
-- a path and what it finds: the name of the object whose id get_ID answers (or its -1), and the name of the object
-- a load of the path gives (or nil).
local persist = IAPI_Persist:get_singleton()
local vars = GlobalVars:get_singleton()
local db = persist:get_db()

if vars:get("iapi_db_type") == "sqlite" then
  local sql = SQL_Client_SQLite(vars:translate_path("res://" .. vars:get("sqlite_db_file")))
  sql:query("CREATE TABLE IF NOT EXISTS objects (id INTEGER PRIMARY KEY, path TEXT UNIQUE NOT NULL, type TEXT, creation_params BLOB, data BLOB)", {})
  sql:query("CREATE TABLE IF NOT EXISTS dependencies (id INTEGER, depends_id INTEGER)", {})
end

local kept = {} -- the objects saved, alive through the run

local function save(name, path, obj)
  obj = obj or IAPIData()
  obj:set("name", name)
  kept[name] = obj
  local err = persist:save(obj, path)
  if err ~= 0 then
    print("save of " .. name .. " under " .. path .. " answered " .. err)
  end
  return obj
end

local function finds(path)
  local id = db:get_ID(path)
  local by_id = "-1"
  if id >= 0 then
    local o = persist:load(id)
    by_id = o and o:get("name") or ("no object " .. id)
  end
  local loaded = persist:load(path)
  print(path .. ": " .. by_id .. " " .. (loaded and loaded:get("name") or "nil"))
end

if RUN == "first" then
  -- Moved once, and one moved on twice.
  local a = save("a", "packs/a")
  save("a", "packs/a2", a)
  local m = save("m", "moves/m")
  save("m", "moves/m2", m)
  save("m", "moves/m3", m)
  -- Moved away and back.
  local r = save("r", "back/r")
  save("r", "back/r2", r)
  save("r", "back/r", r)
  -- Saved under the path another holds, then moved on: the path is the other's again. Both with a newer and with an
  -- older object taking the path.
  save("b", "over/b")
  local c = save("c", "over/c")
  save("c", "over/b", c)
  save("c", "over/c2", c)
  local older = save("older", "under/older")
  save("newer", "under/newer")
  save("older", "under/newer", older)
  save("older", "under/older2", older)
end

for _, path in ipairs({ "packs/a", "packs/a2", "moves/m", "moves/m2", "moves/m3", "back/r", "back/r2",
    "over/b", "over/c", "over/c2", "under/older", "under/newer", "under/older2" }) do
  finds(path)
end
