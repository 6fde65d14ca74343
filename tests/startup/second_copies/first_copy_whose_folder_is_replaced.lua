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
while true do
	local go = io.open("go")
	if go then
		go:close()
		break
	end
end
local answers = {}
for i = 3, 22 do
	local o = IAPIData()
	o:set("n", i)
	local answer = persist:save(o, "first/" .. i)
	answers[answer] = (answers[answer] or 0) + 1
end
for answer, count in pairs(answers) do
	print("answered", answer, count)
end
