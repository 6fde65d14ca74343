-- A copy of the game on the folder the first one saved in: what each call answers.
local persist = IAPI_Persist:get_singleton()
local db = persist:get_db()
local b = IAPIData()
b:set("name", "b")
print("save", persist:save(b, "obj/b"), b:get_ID())
print("get_ID", db:get_ID("obj/a"), db:get_lookup_error())
local a = persist:load("obj/a")
print("load", a and a:get("name"), persist:get_load_error())
