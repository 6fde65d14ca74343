-- As between a named-value file's getters: proxies whose finaliser raises
-- once the map's getter has returned unwind the map's write to the script's
-- pcall. Every later write and read works.
local making, armed = true, false
local m = Quorvel.Lua__Map(2, 2, 1, 4, 4)
m:set_id(7)
m:tolua__set_instance({ get = function(self, path)
	armed = false
	local keep = {}
	if making then
		for i = 1, 20 do
			local p = newproxy(true)
			getmetatable(p).__gc = function() if armed then error('the finaliser failed', 0) end end
			keep[i] = p
		end
	end
	local value = m:Map__get(path)
	if path == 'name' then
		value = 'seven'
	end
	armed = true
	keep = nil
	return value
end })
local server = Quorvel.MapServer('127.0.0.1', 80)
local function store(file)
	local record = Table_String_Variant_()
	record:set('map', Variant(m))
	return server:store_local_map(record, file)
end
local unwound = 0
for round = 1, 30 do
	armed = false
	collectgarbage()
	collectgarbage('setpause', 0)
	collectgarbage('setstepmul', 100000)
	if not pcall(store, 'map_a') then
		unwound = unwound + 1
	end
end
making, armed = false, false
collectgarbage('setpause', 200)
collectgarbage('setstepmul', 200)
collectgarbage()
local saved = store('map_b')
local back = Quorvel.Map(2, 2, 1, 4, 4)
local loaded = server:load_local_map(7, back, 'map_b')
print('unwound ' .. tostring(unwound > 0) .. ', went on ' .. saved .. ' ' .. loaded .. ' ' .. tostring(back:get('name')))
