-- An object made on the main thread, saved in a coroutine: a finaliser's
-- error between two of its getters unwinds the save to the coroutine's own
-- pcall, which answers it, and the coroutine ends. Without a pcall in the
-- coroutine, its resume answers the error; without either, the main chunk's
-- error ends the program after the rest has printed.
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
local function one_save()
	local vf = VariantFile()
	vf:set("o", { { o } })
	INSIDE = false
	local e = vf:save("v.vf")
	INSIDE = true
	return e
end
-- (A full collection sets the collector's threshold from the pause: a
-- finaliser's error leaves it raised.)
local function eager() INSIDE = true collectgarbage("setpause", 0) collectgarbage("setstepmul", 100000) collectgarbage() end
local function calm() INSIDE = true collectgarbage("setpause", 200) collectgarbage("setstepmul", 200) collectgarbage() end

local caught = 0
for round = 1, 3 do
	local co = coroutine.create(function() return pcall(one_save) end)
	eager()
	local r = { pcall(coroutine.resume, co) }
	calm()
	if r[1] ~= true or r[2] ~= true or coroutine.status(co) ~= "dead" then
		print("round " .. round .. " left the coroutine " .. coroutine.status(co) .. ": " .. tostring(r[1]) .. " " .. tostring(r[2]))
	end
	if r[3] == false and tostring(r[4]):find("finaliser slip") then
		caught = caught + 1
	end
end

local resumed = 0
for round = 1, 3 do
	local co = coroutine.create(one_save)
	eager()
	local ok, e = coroutine.resume(co)
	calm()
	if not ok and tostring(e):find("finaliser slip") and coroutine.status(co) == "dead" then
		resumed = resumed + 1
	end
end

local wrapped = 0
for round = 1, 3 do
	local f = coroutine.wrap(function() return pcall(one_save) end)
	eager()
	local ok, inner_ok, e = pcall(f)
	calm()
	if ok and inner_ok == false and tostring(e):find("finaliser slip") then
		wrapped = wrapped + 1
	end
end
print("caught in the coroutine " .. tostring(caught > 0) .. ", by its resume " .. tostring(resumed > 0)
		.. ", in a wrap " .. tostring(wrapped > 0) .. ", went on " .. one_save())
