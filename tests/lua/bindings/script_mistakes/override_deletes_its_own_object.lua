local fa = Lua__FileAccess()
fa:tolua__set_instance({ get_8 = function(self) fa:delete() return 65 end, eof_reached = function() return false end })
print('read ' .. fa:get_16())
