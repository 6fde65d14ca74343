-- A map service client deleted by the getter of a map's content pack while it uploads the map: the delete is refused.
local server = Quorvel.MapServer('127.0.0.1', 9)
local m = Quorvel.Map(2, 2, 1, 2, 2)
local md = Quorvel.MapData()
local pack = Lua__IAPIData()
pack:tolua__set_instance({ get = function(self, path) server:delete() return Variant() end })
md:add_content_pack(pack)
local theme = Quorvel.FloorThemeModel()
theme.content_pack = 0
md:add_floor(theme)
m:set_map_data(md)
local c = Quorvel.Cell()
c.floor_theme = 0
m:set_cell(0, 0, 0, c)
print('uploaded ' .. server:request_upload_map(m, Table_String_Variant_()))
