-- A map whose floor theme was made in script code, as the map example makes it, saved to a file and to the local map store over older files: no content pack names its floor, so both refuse, and the older files stay.
local function put(path, text) local f = assert(io.open(path, 'wb')) f:write(text) f:close() end
local function read(path) local f = assert(io.open(path, 'rb')) local text = f:read('*a') f:close() return text end
put('level.map', 'older level') put('stored.map', 'older store')

local data = Quorvel.MapData()
local block = Quorvel.FloorThemeModel()
block.floor_type = Quorvel.TYPE_BOX
block.lod_texture_index = 3
local BLOCK = data:add_floor(block)
local map = Quorvel.Map(2, 2, 3, 12, 12)
map:set_map_data(data)
map:set_id(4)
local cell = Quorvel.Cell()
cell.floor_theme = BLOCK
for row = 0, 11 do
	for column = 0, 11 do
		map:set_cell(0, column, row, cell)
	end
end

local saved = map:serialize_to_file('level.map')
local t = Table_String_Variant_() t:set('map', Variant(map))
local stored = Quorvel.MapServer:new('127.0.0.1', 80):store_local_map(t, 'stored.map')
print('saved ' .. saved .. ', ' .. read('level.map') .. '; stored ' .. stored .. ', ' .. read('stored.map'))
