-- The object store's save, made by load's reader: a finaliser's error
-- between two getters unwinds it to the parser's protected call. The marks
-- of the running save and of the object's operation come back with it, so
-- that no later collection or save waits on them, and every later save
-- stores its object.
local main = Main:create()
local persist = IAPI_Persist:get_singleton()
DirAccess:create():make_dir("db")
local db = IAPI_DB_File("db")
persist:set_db(db)
INSIDE = true
local function litter(n)
	for i = 1, n do
		local p = newproxy(true)
		getmetatable(p).__gc = function() if not INSIDE then INSIDE = true error("finaliser slip") end end
	end
end
local o = Lua__IAPIData()
for i = 1, 30 do o:IAPIData__set("p" .. i, i) end
o:tolua__set_instance({
	get = function(self, path) INSIDE = true litter(20) INSIDE = false return o:IAPIData__get(path) end,
})
collectgarbage("setpause", 0)
collectgarbage("setstepmul", 100000)
local slipped = 0
for round = 1, 3 do
	-- (a full collection sets the collector's threshold from the pause: a
	-- finaliser's error leaves it raised)
	INSIDE = true
	collectgarbage()
	local done = false
	local chunk = load(function()
		if done then return nil end
		done = true
		INSIDE = false
		local e = persist:save(o, "/slot/round" .. round)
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
local saved = persist:save(o, "/slot/after")
local back = persist:load("/slot/after")
print("slipped " .. tostring(slipped > 0) .. ", went on " .. saved .. " " .. tostring(back and back:get("p7")))
