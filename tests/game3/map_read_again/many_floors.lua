-- A content pack of @count@ floors, of which the first three are the stored scenes "packs/many/floor0" to "packs/many/floor2"; it registers every floor each time it is asked to.
class('ManyFloorsPack')
function ManyFloorsPack:_call(name, what)
  if name == 'load_map_data' then
    local data = Quorvel.MapData:get_singleton()
    data:add_content_pack(self)
    local entry = data:get_content_pack_count() - 1
    for number = 0, @count@ - 1 do
      local theme = Quorvel.FloorThemeModel()
      theme.content_pack = entry
      theme.floor_index = number
      theme.floor_type = Quorvel.TYPE_BOX
      data:add_floor(theme)
    end
  elseif name == 'get_floor_index' then
    -- The SQLite database names a scene with a leading "/", a file database without.
    local path = string.gsub(what, '^/', '')
    for number = 0, 2 do
      if path == 'packs/many/floor' .. number then return number end
    end
    return -1
  end
end
function ManyFloorsPack:_get(name)
  for number = 0, 2 do
    if name == 'floors/' .. number .. '/scene' then
      return IAPI_Persist:get_singleton():load('packs/many/floor' .. number)
    end
  end
end
return ManyFloorsPack
