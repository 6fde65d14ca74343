-- The guide's recipe for a save slot: a failed load makes no new object.
-- The game's database file holds the tables already.
local persist = IAPI_Persist:get_singleton()

local quest = persist:load("slot1/quest")
if not quest then
	local why = persist:get_load_error()
	if why ~= ERR_DOES_NOT_EXIST then
		print("the slot could not be read", why)
		return
	end
	quest = IAPIData()
	quest:set("step", 0)
end
quest:set("step", quest:get("step") + 1)
print("saved", persist:save(quest, "slot1/quest"), quest:get("step"))
