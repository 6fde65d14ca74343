map = Quorvel.Map(2, 2, 4, 5, 5) pack = Node() map:set_item_parent(pack)
m = Quorvel.Item() m.node = Quorvel.MapItemScene() m.points = 4 m.orientation = 1
map:add_item(1, 2, 3, m)
got = Quorvel.Item(map:get_item(1, 2, 3)) got.orientation = 2
map:add_item(1, 2, 3, got, { 'name' }, { 'lamp' })
