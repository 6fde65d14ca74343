-- Two overlapping balls with a pair between them. No script holds the first any
-- more when the second's pure-collision test, asked by the pair in the next step,
-- runs a full collection: the first ball is freed while the pair works on it.
local w = Physics()
local first = RigidBody(SphereVolume(1), 1)
local second = Lua__RigidBody(SphereVolume(1), 1)
local armed = false
second:tolua__set_instance({
	is_pure_collision = function(self)
		if armed then
			collectgarbage()
			collectgarbage()
		end
		return false
	end,
})
w:register_body(first)
w:register_body(second)
w:process(0.01)
first = nil
armed = true
w:process(0.01)
w:process(0.01)
print('bodies ' .. w:get_body_list_count())
