log = {}
loop = Lua__MainLoop()
loop:tolua__set_instance({
  init = function(self) log[#log + 1] = 'init' end,
  event = function(self, ev) log[#log + 1] = tolua.type(ev) .. ':' .. ev.type .. ':' .. ev.key.scancode end,
  iteration = function(self, t) log[#log + 1] = 'iteration ' .. t return t > 1 end,
  draw = function(self) log[#log + 1] = 'draw' end,
  request_quit = function(self) log[#log + 1] = 'quit' end,
  finish = function(self) log[#log + 1] = 'finish' end,
})
