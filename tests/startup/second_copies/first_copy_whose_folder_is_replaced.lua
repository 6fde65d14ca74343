-- The first copy of the game: it saves three objects, says so, waits until
-- the test writes the file "go" (its folder replaced meanwhile), then saves
-- twenty more and tells how many saves gave each answer.
local persist = IAPI_Persist:get_singleton()
for i = 0, 2 do
	local o = IAPIData()
	o:set("n", i)
	persist:save(o, "first/" .. i)
end
print("first saved")
io.stdout:flush()
wait_for_go()
save_and_tell_answers("first/", 3, 22, 0)
