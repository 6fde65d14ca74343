collectgarbage('setpause', 0) collectgarbage('setstepmul', 1000000)
for i = 1, 10 do local n = Lua__Node() n:tolua__set_instance({ predelete = function(self)
  local t = {} for j = 1, 20 do t[j] = { j } end end }) n:delete() end
for i = 1, 10 do local t = Lua__Texture() t:tolua__set_instance({ predelete = function(self)
  collectgarbage('collect') end }) t:delete() end print('deleted all')
