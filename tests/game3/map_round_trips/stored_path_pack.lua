-- A content pack of two floors, the stored scenes "packs/stone/block" (0) and "packs/stone/slab" (1), and of the item "packs/stone/lamp" (0, of 4 points). It knows each by the path the object database itself gives for that scene (its get_path), the name a map's record holds.
class('StoredPathPack')
local FLOORS = { 'packs/stone/block', 'packs/stone/slab' }
local ITEMS = { 'packs/stone/lamp' }
local function number_of(list, name)
  local db = IAPI_Persist:get_singleton():get_db()
  for i, path in ipairs(list) do
    local id = db:get_ID(path)
    if id ~= -1 and db:get_path(id) == name then return i - 1 end
  end
  return -1
end
-- Each floor's scene, loaded at its first ask and kept.
local scenes = {}
function StoredPathPack:_call(name, what)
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
function StoredPathPack:_get(name)
  local floor = tonumber(string.match(name, '^floors/(%d+)/scene$'))
  if floor and FLOORS[floor + 1] then
    scenes[floor] = scenes[floor] or IAPI_Persist:get_singleton():load(FLOORS[floor + 1])
    return scenes[floor]
  end
  if name == 'items/0/points' then return 4 end
end
return StoredPathPack
