-- The game keeps its content packs in an SQLite file of its own, "packs.db", opened by open_packs(); the level's script follows.
local packs_path = GlobalVars:get_singleton():translate_path("res://packs.db")
function open_packs()
  local sql = SQL_Client_SQLite(packs_path)
  sql:query("CREATE TABLE IF NOT EXISTS objects (id INTEGER PRIMARY KEY, path TEXT UNIQUE NOT NULL, type TEXT, creation_params BLOB, data BLOB)", {})
  sql:query("CREATE TABLE IF NOT EXISTS dependencies (id INTEGER, depends_id INTEGER)", {})
  packs_client = sql -- a database does not own its client
  IAPI_Persist:get_singleton():set_db(IAPI_DB_SQL(sql))
end
-- Lets go of the file, deletes it and makes a new one in its place, which gets the same pack.
function make_packs_anew()
  IAPI_Persist:get_singleton():set_db(IAPI_DB_File("res://fdb"))
  packs_client = nil
  collectgarbage()
  collectgarbage()
  make_anew(packs_path, function(path) io.open(path, "wb"):close() end)
  open_packs()
  store_pack()
  collectgarbage()
end
open_packs()
