function place(n, x, y, z) local m = Matrix4() m:set_translation(Vector3(x, y, z)) n:set_local_matrix(m) end
function tree(n)
  local o = n:get_owner()
  local t = n:get_local_matrix():get_translation()
  local s = n:get_name() .. '<' .. (o and o:get_name() or '-') .. '>' .. t.x .. ',' .. t.y .. ',' .. t.z
  local k = {}
  for i = 0, n:get_child_count() - 1 do k[#k + 1] = tree(n:get_child_by_index(i)) end
  if #k > 0 then s = s .. '(' .. table.concat(k, ' ') .. ')' end
  return s
end
local main = Main:create()
local persist = IAPI_Persist:get_singleton()
nodes = {}
if arg[1] == 'save' then
  nodes.level = SceneNode() nodes.level:set_name('level')
@level_nodes@
  print(persist:save(nodes.level, '/scenes/level'))
elseif arg[1] == 'instance' then
  local id = persist:get_db():get_ID('/scenes/level')
  local params = Table_String_Variant_() params:set('instance_from', id)
  local a = SceneNode:IAPI_DEFAULT_INSTANCE_FUNC('SceneNode', params)
  local b = SceneNode:IAPI_DEFAULT_INSTANCE_FUNC('SceneNode', params)
  print(tolua.type(a), a:is_scene_instance(), a:get_ID(), a:get_instanced_from_ID() == id, b:get_instanced_from_ID() == id)
  print('A ' .. tree(a)) print('B ' .. tree(b))
  a:get_node('room/table/cup'):set_name('mug')
  place(a:get_node('room'), 7, 0, 0)
  a:remove_child(a:get_node('door'))
  print('A ' .. tree(a)) print('B ' .. tree(b))
  local world = SceneNode() world:set_name('world')
  a:set_name('left') b:set_name('right') place(b, 0, 0, 9)
  world:add_child(a) a:set_owner(world) world:add_child(b) b:set_owner(world)
  print(persist:save(world, '/scenes/world'))
else
  print('W ' .. tree(persist:load('/scenes/world')))
end
