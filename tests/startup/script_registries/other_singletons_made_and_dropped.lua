-- The other singletons a script can make and drop (a physics world, an object database,
-- a script manager): once the script's is collected, the one it took over from is the
-- singleton again, also when several are dropped out of order. Prints one line per step.
local base = arg[0] .. "/"

local function collect()
	collectgarbage()
	collectgarbage()
end

local function check(name, class, make)
	local start = class:get_singleton()
	local first = make()
	local second = make()
	local took_over = class:get_singleton() == second
	first = nil
	collect()
	local kept = class:get_singleton() == second
	second = nil
	collect()
	print(name, start ~= nil, took_over, kept, class:get_singleton() == start)
end

local world = Physics()
check("Physics", Physics, function() return Physics() end)
check("IAPI_DB", IAPI_DB, function() return IAPI_DB_File(base .. "objects") end)
check("LuaManager", LuaManager, function() return LuaManager() end)
-- The start-up's object database answers again.
local persist = IAPI_Persist:get_singleton()
local data = IAPIData()
data:set("name", "kept")
print("saved", persist:save(data, "after/drop"), IAPI_DB:get_singleton():get_ID("after/drop") == data:get_ID())
