obj = Lua__IAPIData()
obj:set('a', 4)
obj:tolua__set_instance({ get = function() error('boom') end })
