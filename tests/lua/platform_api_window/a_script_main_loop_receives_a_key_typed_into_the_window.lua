-- The script of PlatformApiWindow.AScriptMainLoopReceivesAKeyTypedIntoTheWindow.
main = Main:create(VideoMode(320, 240, false, false))
assert(main, 'no application object')
main:set_window_title('kestrin script loop test')
log = {} keys = {} frames = 0 elapsed = 0
loop = Lua__MainLoop:new()
loop:tolua__set_instance({
  init = function(self) log[#log + 1] = 'init' end,
  event = function(self, ev)
    if ev.type == InputEvent.KEY and ev.key.pressed then keys[#keys + 1] = ev.key.scancode end
  end,
  request_quit = function(self) end,
  iteration = function(self, t)
    frames = frames + 1 elapsed = elapsed + t
    return #keys > 0 or elapsed > 15
  end,
  draw = function(self) drawn = true end,
  finish = function(self) log[#log + 1] = 'finish' end,
})
main:set_main_loop(loop)
assert(main:get_main_loop() == loop)
