-- The configuration names other folders and load_db runs again: the database
-- it replaced lets go of its folder once no script holds it, and once its
-- save that ran the load_db has ended. The script waits for the test's file
-- of each step before it goes on.
local persist = IAPI_Persist:get_singleton()
local vars = GlobalVars:get_singleton()
local function step(name)
	print(name)
	io.stdout:flush()
	while true do
		local go = io.open(name)
		if go then
			go:close()
			return
		end
	end
end
local held = persist:get_db()
vars:set("local_db_path", "db2")
persist:load_db()
local kept = IAPIData()
print("the replaced one still answers", held:save(kept, "kept"), kept:get_ID())
step("replaced while held")
held = nil
collectgarbage()
collectgarbage()
step("let go")
vars:set("local_db_path", "db3")
persist:load_db()
step("replaced while nothing holds it")

-- A getter that the store's save runs gives the store the next database.
vars:set("local_db_path", "db4")
local switched = false
local o = Lua__IAPIData()
o:IAPIData__set("n", 1)
o:tolua__set_instance({
	get = function(self, path)
		if not switched then
			switched = true
			persist:load_db()
		end
		return o:IAPIData__get(path)
	end,
})
print("saved while its database was replaced", persist:save(o, "inner"), o:get_ID())
collectgarbage()
collectgarbage()
step("collected after its save")
