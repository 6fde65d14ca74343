-- A body that only the world holds, whose force override runs the collector:
-- it lives until its override has ended, and goes at a later collection.
local w = Physics()
local freed = 0
local function add_body()
	local b = Lua__RigidBody(SphereVolume(1), 1)
	b:tolua__set_instance(setmetatable({
		integrate_forces = function(self, dt)
			collectgarbage()
			collectgarbage()
		end,
	}, { __finalize__ = function() freed = freed + 1 end }))
	w:register_body(b)
end
add_body()
for i = 1, 3 do
	w:process(0.1)
end
local during = w:get_body_list_count()
collectgarbage()
collectgarbage()
print('bodies ' .. during .. ', then ' .. w:get_body_list_count() .. ', freed ' .. freed)
