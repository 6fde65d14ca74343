-- A map deleted by the getter of its content pack while it writes its file: the delete is refused.
local m = Quorvel.Map(2, 2, 1, 2, 2)
local md = Quorvel.MapData()
local pack = Lua__IAPIData()
pack:tolua__set_instance({ get = function(self, path) m:delete() return Variant() end })
md:add_content_pack(pack)
local theme = Quorvel.FloorThemeModel()
theme.content_pack = 0
md:add_floor(theme)
m:set_map_data(md)
local c = Quorvel.Cell()
c.floor_theme = 0
m:set_cell(0, 0, 0, c)
print('saved ' .. m:serialize_to_file('level.map'))
