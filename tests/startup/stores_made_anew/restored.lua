-- A store of KIND ("folder": a file database's folder "saves"; "sqlite": SQL over the file "saves.db") whose pill of
-- radius 5 is live when the player deletes the store and puts back its backup ("backup", "backup.db"), where the pill
-- of the same id has radius 7, at the inode the file system freed. Prints what each load gives.
local main = Main:create(VideoMode(64, 48, false, true))
local persist = IAPI_Persist:get_singleton()
local vars = GlobalVars:get_singleton()
local base = vars:translate_path("res://")

local client -- a database does not own its client: kept while it is used
local kinds = {
  folder = {
    name = function(store) return base .. "/" .. store end,
    open = function(store) return IAPI_DB_File("res://" .. store) end,
    make = function(path) os.execute("mkdir '" .. path .. "'") end,
    fill = function(from, to) os.execute("cp -a '" .. from .. "/.' '" .. to .. "/'") end,
  },
  sqlite = {
    name = function(store) return base .. "/" .. store .. ".db" end,
    open = function(store)
      client = SQL_Client_SQLite(base .. "/" .. store .. ".db")
      client:query("CREATE TABLE IF NOT EXISTS objects (id INTEGER PRIMARY KEY, path TEXT UNIQUE NOT NULL, type TEXT, creation_params BLOB, data BLOB)", {})
      client:query("CREATE TABLE IF NOT EXISTS dependencies (id INTEGER, depends_id INTEGER)", {})
      return IAPI_DB_SQL(client)
    end,
    make = function(path) io.open(path, "wb"):close() end,
    -- Written into the file in place: the file made anew stays.
    fill = function(from, to)
      local f = io.open(from, "rb") local bytes = f:read("*a") f:close()
      f = io.open(to, "r+b") f:write(bytes) f:close()
    end,
  },
}
local kind = kinds[KIND]
if KIND == "folder" then
  kind.make(kind.name("saves"))
  kind.make(kind.name("backup"))
end

local function show(label, object, live)
  local which = object == nil and "none" or (object:get_radius() .. " " .. (rawequal(object, live) and "live" or "loaded"))
  print(label, which, persist:get_load_error())
end
-- Lets go of the store: no database holds it after.
local function let_go()
  persist:set_db(IAPI_DB_File("res://nowhere"))
  client = nil
  collectgarbage()
  collectgarbage()
end

persist:set_db(kind.open("backup"))
print("backup", persist:save(PillVolume(1, 7), "pill"))
persist:set_db(kind.open("saves"))
print("saves", persist:save(PillVolume(1, 5), "pill"))
collectgarbage()
local live = persist:load("pill")
show("live", live)
-- The store opened again, as it is: its live pill.
let_go()
persist:set_db(kind.open("saves"))
show("opened again", persist:load("pill"), live)
-- The store deleted and its backup put in its place.
let_go()
make_anew(kind.name("saves"), kind.make)
kind.fill(kind.name("backup"), kind.name("saves"))
persist:set_db(kind.open("saves"))
show("put back", persist:load("pill"), live)
show("put back, again", persist:load("pill"), live)
