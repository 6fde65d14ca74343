-- A content pack: it registers itself and its two floors when asked, and finds its floors and its one item by the stored paths the map names them by.
class('StonePack')
function StonePack:_call(name, what)
  if name == 'load_map_data' then
    table.insert(calls, 'load_map_data')
    local data = Quorvel.MapData:get_singleton()
    data:add_content_pack(self)
    local entry = data:get_content_pack_count() - 1
    for i = 0, 1 do
      local theme = Quorvel.FloorThemeModel()
      theme.content_pack = entry
      theme.floor_index = i
      theme.floor_type = Quorvel.TYPE_BOX
      data:add_floor(theme)
    end
  elseif name == 'get_floor_index' then
    if string.find(what, 'slab$') then return 1 end
    return 0
  elseif name == 'get_item_index' then
    if string.find(what, 'lamp$') then return 0 end
    return -1
  end
end
function StonePack:_get(name)
  local store = IAPI_Persist:get_singleton()
  if name == 'floors/0/scene' then return store:load('packs/stone/block') end
  if name == 'floors/1/scene' then return store:load('packs/stone/slab') end
  if name == 'items/0/points' then return 3 end
end
return StonePack
