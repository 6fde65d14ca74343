function names(node)
  local list = List_IAPI__PropertyInfo_() node:get_property_list(list)
  local out = {} for i = 0, list:size() - 1 do out[#out + 1] = list[i].path end
  return table.concat(out, ' ')
end
function methods(node)
  local list = List_IAPI__MethodInfo_() node:get_method_list(list)
  local out = {} for i = 0, list:size() - 1 do out[#out + 1] = list[i].name end
  return table.concat(out, ' ')
end
log = {}
local root = SceneNode() root:set_name('root')
local door = SceneNode() door:set_name('door')
print(methods(door))
print(door:call('set_script', 'door.lua'))
print(tolua.type(door:get_script()), door:get_script():get_file())
print(names(door))
print(methods(door))
print(door:get('hinge'), door:get_property_hint('hinge').hint, door:get_property_hint('script').hint)
door:set('hinge', 'right')
print(door:get('hinge'), door:call('open', 2), door:call('open', 3), door:get('opened'))
root:add_child(door) door:set_owner(root)
print(table.concat(log, ','))
-- In a running scene: entering, two frames in game mode and one in the editor, leaving.
log = {}
local loop = SceneMainLoop()
door:set_process_flags(Node.MODE_FLAG_GAME + Node.CALLBACK_FLAG_NORMAL + Node.CALLBACK_FLAG_POST)
loop:set_scene_tree(root)
loop:set_process_flags(Node.MODE_FLAG_GAME)
loop:iteration(0.016) loop:iteration(0.125)
loop:set_process_flags(Node.MODE_FLAG_EDITOR) loop:iteration(0.016)
loop:set_scene_tree(nil)
print(table.concat(log, ','))
door:set_script(nil)
print(names(door), door:call('open', 1))
