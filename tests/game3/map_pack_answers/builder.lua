-- A content pack of two floors, the stored scenes "packs/builder/stone" and "packs/builder/slab", and of the item "packs/builder/lamp"; the test gives how it registers its second floor and what it answers for each name.
class('BuilderPack')
local function floor_theme(entry, number)
  local theme = Quorvel.FloorThemeModel()
  theme.content_pack = entry
  theme.floor_index = number
  theme.floor_type = Quorvel.TYPE_BOX
  return theme
end
function BuilderPack:_call(name, what)
  if name == 'load_map_data' then
    local data = Quorvel.MapData:get_singleton()
    data:add_content_pack(self)
    local entry = data:get_content_pack_count() - 1
    data:add_floor(floor_theme(entry, 0))
    @second_floor@
  elseif name == 'get_floor_index' then
    @stone@
    @slab@
  elseif name == 'get_item_index' then
    @lamp@
  end
end
function BuilderPack:_get(name)
  local store = IAPI_Persist:get_singleton()
  if name == 'floors/0/scene' then return store:load('packs/builder/stone') end
  if name == 'floors/1/scene' then return store:load('packs/builder/slab') end
  if name == 'items/0/points' then return 3 end
end
return BuilderPack
