local main = Main:create(VideoMode(64, 48, false, false))
local loop = Lua__MainLoop:new()
local methods = {
  init = function(self) print('init') end,
  event = function(self, ev) end,
  request_quit = function(self) end,
  iteration = function(self, t) print('iteration') return false end,
  draw = function(self) print('draw') end,
  finish = function(self) print('finish') end,
}
methods.@missing@ = nil
loop:tolua__set_instance(methods)
main:set_main_loop(loop)
main:run()
print('after the run')
