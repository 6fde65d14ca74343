-- A content pack written as a new author writes it: each ask for a floor's scene loads that stored scene again, and is noted in the test's table "calls".
class('LoadingPack')
function LoadingPack:_call(name, what)
  if name == 'load_map_data' then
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
  end
end
function LoadingPack:_get(name)
  local store = IAPI_Persist:get_singleton()
  if name == 'floors/0/scene' then
    table.insert(calls, name)
    return store:load('packs/stone/block')
  end
  if name == 'floors/1/scene' then
    table.insert(calls, name)
    return store:load('packs/stone/slab')
  end
end
return LoadingPack
