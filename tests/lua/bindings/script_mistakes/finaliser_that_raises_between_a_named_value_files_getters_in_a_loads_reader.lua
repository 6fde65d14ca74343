-- Lua's load runs its reader inside the parser's own protected call: a
-- finaliser's error between two getters of the save that the reader makes
-- unwinds the save's frames to it, and load answers it. Every later save
-- works, in the reader and out of it.
local main = Main:create()
INSIDE = true
local function litter(n)
	for i = 1, n do
		local p = newproxy(true)
		getmetatable(p).__gc = function() if not INSIDE then INSIDE = true error("finaliser slip") end end
	end
end
local o = Lua__IAPIData()
o:tolua__set_instance({
	get_property_list = function(self, list)
		for i = 1, 40 do list:push_back(IAPI.PropertyInfo(Variant.INT, "property number " .. i)) end
	end,
	get = function(self, path) INSIDE = true litter(20) INSIDE = false return 1 end,
})
collectgarbage("setpause", 0)
collectgarbage("setstepmul", 100000)
local slipped = 0
for round = 1, 3 do
	-- (a full collection sets the collector's threshold from the pause: a
	-- finaliser's error leaves it raised)
	INSIDE = true
	collectgarbage()
	local vf = VariantFile()
	vf:set("o", { { o } })
	local done = false
	local chunk = load(function()
		if done then return nil end
		done = true
		INSIDE = false
		local e = vf:save("v.vf")
		INSIDE = true
		return "return " .. tostring(e)
	end)
	if chunk == nil then
		slipped = slipped + 1
	end
end
INSIDE = true
collectgarbage("setpause", 200)
collectgarbage("setstepmul", 200)
collectgarbage()
local vf = VariantFile()
vf:set("o", { { o } })
local saved = vf:save("b.vf")
local back = VariantFile()
local loaded = back:load("b.vf")
print("slipped " .. tostring(slipped > 0) .. ", went on " .. saved .. " " .. loaded .. " " .. type(back:get("o")))
