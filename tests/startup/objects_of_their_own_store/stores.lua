-- Two stores, "a" and "b", of one kind (KIND: "folder" for file databases, "sqlite" for SQL over SQLite files "a.db"
-- and "b.db"), each holding an object of TYPE under "obj" and under "cut" with the same ids; b's "cut" is cut short.
-- Prints one line a step: which object each load gives (its value, the one kept or another) and what it answered.
local main = Main:create(VideoMode(64, 48, false, true))
local persist = IAPI_Persist:get_singleton()
local vars = GlobalVars:get_singleton()

local clients = {} -- a database does not own its client: kept for the run

local kinds = {
  folder = {
    open = function(name) return IAPI_DB_File("res://" .. name) end,
    -- A cut object file: its first 40 bytes.
    cut = function(store, id)
      local path = vars:translate_path("res://" .. store .. "/" .. id)
      local f = io.open(path, "rb") local bytes = f:read("*a") f:close()
      f = io.open(path, "wb") f:write(bytes:sub(1, 40)) f:close()
    end,
  },
  sqlite = {
    open = function(name)
      local client = SQL_Client_SQLite(vars:translate_path("res://" .. name .. ".db"))
      table.insert(clients, client)
      return IAPI_DB_SQL(client)
    end,
    -- A cut row: the first 10 bytes of its creation parameters and of its data.
    cut = function(store, id)
      local sql = SQL_Client_SQLite(vars:translate_path("res://" .. store .. ".db"))
      sql:query("UPDATE objects SET creation_params = substr(creation_params, 1, 10), data = substr(data, 1, 10) WHERE id = ?", { id })
    end,
  },
}
local types = {
  PillVolume = {
    make = function(v) return PillVolume(1, v) end,
    value = function(o) return o:get("radius") end,
  },
  Animation = {
    make = function(v) local a = Animation() a:set_length(v) return a end,
    value = function(o) return o:get("length") end,
  },
}
local kind, made = kinds[KIND], types[TYPE]

if KIND == "sqlite" then
  for _, name in ipairs({ "a", "b" }) do
    local sql = SQL_Client_SQLite(vars:translate_path("res://" .. name .. ".db"))
    sql:query("CREATE TABLE IF NOT EXISTS objects (id INTEGER PRIMARY KEY, path TEXT UNIQUE NOT NULL, type TEXT, creation_params BLOB, data BLOB)", {})
    sql:query("CREATE TABLE IF NOT EXISTS dependencies (id INTEGER, depends_id INTEGER)", {})
  end
end

local db = { a = kind.open("a"), b = kind.open("b") }
local function use(name) persist:set_db(db[name]) end

-- The answer of a load: "none", or the object's value and whether it is the one given ("kept") or not ("other");
-- then the load's error.
local function show(label, object, kept)
  local which = object == nil and "none" or (made.value(object) .. " " .. (rawequal(object, kept) and "kept" or "other"))
  print(label, which, persist:get_load_error())
end

local ids = {}
for _, name in ipairs({ "a", "b" }) do
  use(name)
  local obj, cut = made.make(name == "a" and 1 or 2), made.make(name == "a" and 3 or 4)
  persist:save(obj, "obj") persist:save(cut, "cut")
  ids[name] = obj:get_ID() .. "," .. cut:get_ID()
end
print("same ids", ids.a == ids.b)

-- b's "cut", cut short, loaded before anything else was.
use("b")
kind.cut("b", persist:get_db():get_ID("cut"))
show("b cut alone", persist:load("cut"))
-- After a's object of the same id, dropped, and one collection.
use("a")
show("a cut", persist:load("cut"))
collectgarbage()
use("b")
show("b cut after a's dropped", persist:load("cut"))
-- While a's object lives.
use("a")
local a_cut = persist:load("cut")
use("b")
show("b cut while a's lives", persist:load("cut"), a_cut)
a_cut = nil

-- a's "obj" kept, b's of the same id.
use("a")
local kept = persist:load("obj")
show("a obj", kept)
use("b")
local b_kept = persist:load("obj")
show("b obj while a's lives", b_kept, kept)
use("a")
show("a obj again", persist:load("obj"), kept)
-- Other names of a's store (@reopenings@: each opened by kind.open), each through a new database.
for _, name in ipairs({ @reopenings@ }) do
  persist:set_db(kind.open(name))
  show("a obj through " .. name, persist:load("obj"), kept)
end
-- A new object of b's loaded into: it is b's, and a's kept object stays a's.
use("b")
local given = made.make(0)
show("b obj into a new instance", persist:load("obj", given), given)
use("a")
show("a obj after the load into an instance", persist:load("obj"), kept)
-- a's kept object filled from b's: no longer a's.
use("b")
show("b obj into a's kept", persist:load("obj", kept), kept)
use("a")
local before = kept
kept = persist:load("obj")
show("a obj after b's filled the kept one", kept, before)
before = nil
-- a's object saved into b: b's live object of the id is no longer what b stores, and b's load reads b's row or
-- file; a's still gives the kept one.
use("b")
print("save a's into b", persist:save(kept, "obj"))
local b_loaded = persist:load("obj")
show("b obj after the save", b_loaded, kept)
print("b's live object", rawequal(b_loaded, b_kept) and "loaded" or "not loaded")
use("a")
show("a obj after the save", persist:load("obj"), kept)
