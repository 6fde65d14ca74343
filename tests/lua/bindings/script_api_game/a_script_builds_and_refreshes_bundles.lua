md = Quorvel.MapData()
m = Quorvel.FloorThemeModel() m.floor_type = Quorvel.TYPE_BOX md:add_floor(m)
map = Quorvel.Map(2, 2, 3, 30, 30)
c = Quorvel.Cell() c.floor_theme = 0
map:set_cell(0, 5, 5, c) map:set_cell(0, 25, 25, c)
map:refresh_bundles()
