-- A content pack of one floor, the stored scene "packs/garden/grass", that answers by the name it is given.
class('GardenPack')
function GardenPack:_call(name, what)
  if name == 'load_map_data' then
    local data = Quorvel.MapData:get_singleton()
    data:add_content_pack(self)
    local theme = Quorvel.FloorThemeModel()
    theme.content_pack = data:get_content_pack_count() - 1
    theme.floor_index = 0
    theme.floor_type = Quorvel.TYPE_HALF_BLOCK
    data:add_floor(theme)
  elseif name == 'get_floor_index' then
    if what == '/packs/garden/grass' then return 0 end
    return -1
  end
end
function GardenPack:_get(name)
  if name == 'floors/0/scene' then return IAPI_Persist:get_singleton():load('packs/garden/grass') end
end
return GardenPack
