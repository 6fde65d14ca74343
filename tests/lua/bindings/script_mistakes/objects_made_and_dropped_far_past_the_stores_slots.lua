local ballast = {} for i = 1, 200000 do ballast[i] = { i } end
local nils = 0
for i = 1, 40000 do if Node() == nil then nils = nils + 1 end end
for i = 1, 15000 do if Lua__Node() == nil then nils = nils + 1 end end
for i = 1, 8000 do if RigidBody(SphereVolume(1), 1) == nil then nils = nils + 1 end end
print('nil answers ' .. nils)
