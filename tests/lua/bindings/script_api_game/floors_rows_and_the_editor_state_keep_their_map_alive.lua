map = Quorvel.Map(2, 2, 2, 5, 5)
c = Quorvel.Cell() c.floor_theme = 4
map:set_cell(0, 1, 1, c)
f = map:get_floor(0) row = f:get_row(1) e = map:get_edit_data()
map = nil
