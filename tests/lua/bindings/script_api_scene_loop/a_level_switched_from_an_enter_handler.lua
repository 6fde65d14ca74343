-- A level whose node @switcher@ switches the loop's tree to @next@ from its enter handler; prints, for every node, whether it is inside, how often it was processed and how often it entered: after three frames, and after three more once the old level is deleted.
local main = Main:create(VideoMode(64, 48, false, true))
local loop = Lua__SceneMainLoop:new() loop:tolua__set_instance({})
loop:set_process_flags(Node.MODE_FLAG_GAME)
local level1, level2, l, processed, entered = SceneNode(), SceneNode(), {}, {}, {}
function l:ev(e, name)
  if e == Node.EVENT_ENTER_SCENE then
    entered[name] = (entered[name] or 0) + 1
    if name == "@switcher@" and loop:get_scene_tree() ~= nil then loop:set_scene_tree(@next@) end
  end
end
function l:pr(f, t, name) processed[name] = (processed[name] or 0) + 1 end
local nodes = {}
local function add(parent, k)
  local n = Node() n:set_name(k) n:set_process_flags(Node.MODE_FLAG_GAME + Node.CALLBACK_FLAG_NORMAL)
  parent:add_child(n) n.event_signal:connect(l, "ev", k) n.process_signal:connect(l, "pr", k)
  nodes[k] = n
end
-- level1: a, b (holding e), c; level2: d.
add(level1, "a") add(level1, "b") add(nodes.b, "e") add(level1, "c")
add(level2, "d")
loop:set_scene_tree(level1)
local function line(label)
  local parts = { label }
  for _, k in ipairs({ "a", "b", "c", "e", "d" }) do
    parts[#parts + 1] = k .. "=" .. tostring(nodes[k]:is_inside_scene_tree()) .. "/" .. (processed[k] or 0) .. "/" .. (entered[k] or 0)
  end
  print(table.concat(parts, " "))
end
for i = 1, 3 do loop:iteration(1 / 60) end
print("level1", tostring(level1:is_inside_scene_tree()))
line("switched")
level1:delete()
for i = 1, 3 do loop:iteration(1 / 60) end
line("deleted")
