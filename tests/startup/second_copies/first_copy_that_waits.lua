-- The first copy of the game: it saves an object, says so, and keeps the
-- object database open until the test writes the file "go".
local persist = IAPI_Persist:get_singleton()
local a = IAPIData()
a:set("name", "a")
print("first saved", persist:save(a, "obj/a"), a:get_ID())
io.stdout:flush()
wait_for_go()
print("first done")
