md = Quorvel.MapData()
pack = Node()
md:add_content_pack(pack)
for i = 0, 4 do
  m = Quorvel.FloorThemeModel()
  m.content_pack = md:get_content_pack_count() - 1 m.floor_index = i m.floor_type = Quorvel.TYPE_HALF_BLOCK
  md:add_floor(m)
end
