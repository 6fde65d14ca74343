-- A parent p holding a child c; the @who@ node's @event@ handler moves p by the steps "@steps@" ("out" takes p from the scene's root, "in" puts it back) the first @times@ times it runs, and the script then moves p by "@script@". Prints what p and c heard, what the loop's signals told of p, and whether p is inside.
local main = Main:create(VideoMode(64, 48, false, true))
local loop = Lua__SceneMainLoop:new() loop:tolua__set_instance({})
local root, p, c = SceneNode(), Node(), Node()
p:set_name("p") c:set_name("c") p:add_child(c)
loop:set_scene_tree(root)
local heard = { p = {}, c = {}, loop = {} }
local function move(steps)
  for s in steps:gmatch("%a+") do
    if s == "out" then root:remove_child(p) else root:add_child(p) end
  end
end
local l, runs = {}, 0
function l:ev(e, name)
  local what = e == Node.EVENT_ENTER_SCENE and "enter" or e == Node.EVENT_EXIT_SCENE and "exit" or nil
  if not what then return end
  table.insert(heard[name], what)
  if name == "@who@" and what == "@event@" and runs < @times@ then
    runs = runs + 1
    move("@steps@")
  end
end
p.event_signal:connect(l, "ev", "p") c.event_signal:connect(l, "ev", "c")
local told = {}
function told:entered(n) if n:get_name() == "p" then table.insert(heard.loop, "enter") end end
function told:left(n) if n:get_name() == "p" then table.insert(heard.loop, "exit") end end
loop.node_enter_scene_signal:connect(told, "entered") loop.node_exit_scene_signal:connect(told, "left")
move("@script@")
print("parent heard: " .. table.concat(heard.p, " ") .. " | child heard: " .. table.concat(heard.c, " ") ..
  " | loop told: " .. table.concat(heard.loop, " ") .. " | inside: " .. tostring(p:is_inside_scene_tree()))
