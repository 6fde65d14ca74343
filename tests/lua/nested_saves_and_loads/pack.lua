-- A content pack of one floor, the stored scene "packs/nested/floor": what it does when a map asks it for that floor's scene (pack_hooks.scene) and for the floor's number (pack_hooks.floor_index) is the case's, so that script code runs inside a map's write and read.
class('NestedPack')
function NestedPack:_call(name, what)
  if name == 'load_map_data' then
    local data = Quorvel.MapData:get_singleton()
    data:add_content_pack(self)
    local theme = Quorvel.FloorThemeModel()
    theme.content_pack = data:get_content_pack_count() - 1
    theme.floor_index = 0
    theme.floor_type = Quorvel.TYPE_BOX
    data:add_floor(theme)
  elseif name == 'get_floor_index' then
    return pack_hooks.floor_index(what)
  end
end
function NestedPack:_get(name)
  if name == 'floors/0/scene' then
    pack_hooks.scene()
    return IAPI_Persist:get_singleton():load('packs/nested/floor')
  end
end
return NestedPack
