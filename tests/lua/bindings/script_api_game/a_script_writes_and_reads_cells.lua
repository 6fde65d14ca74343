map = Quorvel.Map(2, 2, 3, 20, 10)
c = Quorvel.Cell()
c.floor_theme = 12 c.floor_orientation = 3 c.floor_flags = 9 c.col = 200
map:set_cell(1, 7, 4, c)
map:set_cell(1, 2, 4, c)
map:set_cell(1, 19, 4, c)
map:set_cell(1, 2, 4, nil)
