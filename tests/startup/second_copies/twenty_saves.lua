-- A copy of the game that saves twenty objects and tells how many saves gave each answer.
local persist = IAPI_Persist:get_singleton()
local answers = {}
for i = 0, 19 do
	local o = IAPIData()
	o:set("n", 100 + i)
	local answer = persist:save(o, "second/" .. i)
	answers[answer] = (answers[answer] or 0) + 1
end
for answer, count in pairs(answers) do
	print("answered", answer, count)
end
