store = {}
obj = Lua__IAPI()
obj:tolua__set_instance({
  set = function(self, k, v) store[k] = v end,
  get = function(self, k) return store[k] end,
  call = function(self, m, args) return m .. args:size() end,
})
