local main = Main:create(VideoMode(64, 48, false, false))
local log = {}
local function note(text) log[#log + 1] = text end
local loop = Lua__SceneMainLoop:new()
local receiver = {}
function receiver:frame(t) note('frame') end
function receiver:physics(t) note('physics') end
function receiver:post(t) note('post') end
loop.frame_process_signal:connect(receiver, 'frame')
loop.physics_process_signal:connect(receiver, 'physics')
loop.post_frame_process_signal:connect(receiver, 'post')
local frames = 0
loop:tolua__set_instance({
  init_user = function(self) note('init_user') end,
  event_user = function(self, ev) note('event_user ' .. ev.key.scancode) end,
  iteration_user = function(self, t)
    frames = frames + 1
    note('iteration_user ' .. frames)
    if frames == 1 then loop:set_process_flags(Node.MODE_FLAG_GAME) end
    return frames == 3
  end,
  finish_user = function(self) note('finish_user') end,
})
local ev = InputEvent() ev.type = InputEvent.KEY ev.key.scancode = 42
loop:event(ev)
function receiver:entered(n) note('enter ' .. n:get_name()) end
loop.node_enter_scene_signal:connect(receiver, 'entered')
local root = SceneNode() root:set_name('root')
local a = DummyNode() a:set_name('a')
a:set_process_flags(Node.MODE_FLAG_GAME + Node.CALLBACK_FLAG_ALL)
function receiver:processed(kind, t) note('a ' .. kind) end
a.process_signal:connect(receiver, 'processed')
root:add_child(a)
loop:set_scene_tree(root)
print(tolua.type(loop), SceneMainLoop:get_singleton() == loop, loop:get_physics() ~= nil)
main:set_main_loop(loop)
main:run()
print(table.concat(log, '|'))
