-- A level of two cells through the stored pack, written to "res://level.map" and read back once ("read_first"); the test's steps follow, reading it with read(label).
local main = Main:create(VideoMode(64, 48, false, true))
vars = GlobalVars:get_singleton()
persist = IAPI_Persist:get_singleton()

-- The object tables of an SQLite file (the start-up's database is "res://sqlite.db").
function sql_tables(path)
	local sql = SQL_Client_SQLite(vars:translate_path(path))
	sql:query("CREATE TABLE IF NOT EXISTS objects (id INTEGER PRIMARY KEY, path TEXT UNIQUE NOT NULL, type TEXT, creation_params BLOB, data BLOB)", {})
	sql:query("CREATE TABLE IF NOT EXISTS dependencies (id INTEGER, depends_id INTEGER)", {})
	return sql
end
if DB == "sqlite" then
	sql_tables("res://sqlite.db")
end

-- A new pack object with the pack's script, saved under the path.
function save_pack(path)
	local pack = SceneNode()
	pack:call("set_script", "res://scripts/pack.lua")
	local saved = persist:save(pack, path)
	if saved ~= OK then
		print("save of the pack", saved)
	end
	return pack
end

-- The pack's floors and the pack, saved in this order.
function store_pack()
	persist:save(SceneNode(), "packs/stone/block")
	persist:save(SceneNode(), "packs/stone/slab")
	return save_pack("packs/stone")
end

data = Quorvel.MapData()
do
	local pack = store_pack()
	pack:call("load_map_data")
	local map = Quorvel.Map(2, 2, 1, 4, 4)
	map:set_map_data(data)
	-- @cells@: column, row, the pack's floor, orientation, flags
	for _, c in ipairs({ @cells@ }) do
		local cell = Quorvel.Cell()
		cell.floor_theme = data:get_pack_index(pack) + c[3]
		cell.floor_orientation = c[4]
		cell.floor_flags = c[5]
		map:set_cell(0, c[1], c[2], cell)
	end
	print("write", map:serialize_to_file("res://level.map"))
end
collectgarbage()
collectgarbage()

-- Reads the level into a new map; with a label, prints what the read answered,
-- the cells (column,row:theme/orientation/flags), how often the pack was asked
-- to register and how many floors the registry holds.
function read(label)
	local copy = Quorvel.Map(2, 2, 1, 1, 1)
	copy:set_map_data(data)
	local answer = copy:load_from_file("res://level.map")
	if not label then
		return
	end
	local cells = {}
	for row = 0, copy:get_row_count() - 1 do
		for column = 0, copy:get_column_count() - 1 do
			local c = copy:get_cell(0, column, row)
			if not c:is_empty() then
				table.insert(cells, column .. "," .. row .. ":" .. c.floor_theme .. "/" .. c.floor_orientation .. "/" .. c.floor_flags)
			end
		end
	end
	print(label, answer, "[" .. table.concat(cells, " ") .. "]", "asks", vars:get("test/asks"), "floors", data:get_floor_count())
end
read("read_first")
