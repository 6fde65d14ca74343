-- A content pack of the floors and items whose stored paths it lists, each known by its place in its list (floor n, item n); the test gives the lists, the items' points and the class's name.
class('@class@')
local FLOORS = { @floors@ }
local ITEMS = { @items@ }
local POINTS = { @points@ }
-- The name asked is the stored path as the object database gives it: with a
-- leading "/" from SQLite, as it was saved from the file database.
local function number_of(list, path)
  path = string.gsub(path, '^/', '')
  for i, listed in ipairs(list) do
    if listed == path then return i - 1 end
  end
  return -1
end
function @class@:_call(name, what)
  if name == 'load_map_data' then
    local data = Quorvel.MapData:get_singleton()
    data:add_content_pack(self)
    for number = 0, #FLOORS - 1 do
      local theme = Quorvel.FloorThemeModel()
      theme.content_pack = data:get_content_pack_count() - 1
      theme.floor_index = number
      theme.floor_type = Quorvel.TYPE_BOX
      data:add_floor(theme)
    end
  elseif name == 'get_floor_index' then
    return number_of(FLOORS, what)
  elseif name == 'get_item_index' then
    return number_of(ITEMS, what)
  end
end
-- Each floor's scene is loaded at its first ask and kept.
local scenes = {}
function @class@:_get(name)
  local floor = tonumber(string.match(name, '^floors/(%d+)/scene$'))
  if floor and FLOORS[floor + 1] then
    scenes[floor] = scenes[floor] or IAPI_Persist:get_singleton():load(FLOORS[floor + 1])
    return scenes[floor]
  end
  local item = tonumber(string.match(name, '^items/(%d+)/points$'))
  if item then return POINTS[item + 1] end
end
return @class@
