-- A getter that leaves proxies whose finaliser raises once the getter has
-- returned: the collector, stepping at every allocation, runs them inside the
-- engine's own calls into Lua between two getters, and the error unwinds the
-- save to the script's pcall. Every later save and load works.
local making, armed = true, false
local o = Lua__IAPIData()
for i = 1, 5 do o:IAPIData__set('p' .. i, i) end
o:tolua__set_instance({ get = function(self, path)
	armed = false
	local keep = {}
	if making then
		for i = 1, 20 do
			local p = newproxy(true)
			getmetatable(p).__gc = function() if armed then error('the finaliser failed', 0) end end
			keep[i] = p
		end
	end
	local value = o:IAPIData__get(path)
	armed = true
	keep = nil
	return value
end })
local vf = VariantFile()
vf:set('o', o)
local unwound = 0
for round = 1, 30 do
	-- (a finaliser's error leaves the collector's threshold raised: a full
	-- collection sets it again)
	armed = false
	collectgarbage()
	collectgarbage('setpause', 0)
	collectgarbage('setstepmul', 100000)
	if not pcall(vf.save, vf, 'a.bin') then
		unwound = unwound + 1
	end
end
making, armed = false, false
collectgarbage('setpause', 200)
collectgarbage('setstepmul', 200)
collectgarbage()
local saved = vf:save('b.bin')
local back = VariantFile()
local loaded = back:load('b.bin')
print('unwound ' .. tostring(unwound > 0) .. ', went on ' .. saved .. ' ' .. loaded .. ' ' .. tostring(back:get('o'):get('p3')))
