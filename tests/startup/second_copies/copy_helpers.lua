-- What the copies' scripts share; the test puts it before each script in main.lua.

-- Returns once the test has written the file "go" into the game folder.
local function wait_for_go()
	while true do
		local go = io.open("go")
		if go then
			go:close()
			break
		end
	end
end

-- Saves one object at p_path .. i for each i from p_first to p_last, its "n"
-- p_offset + i, and prints how many saves gave each answer.
local function save_and_tell_answers(p_path, p_first, p_last, p_offset)
	local persist = IAPI_Persist:get_singleton()
	local answers = {}
	for i = p_first, p_last do
		local o = IAPIData()
		o:set("n", p_offset + i)
		local answer = persist:save(o, p_path .. i)
		answers[answer] = (answers[answer] or 0) + 1
	end
	for answer, count in pairs(answers) do
		print("answered", answer, count)
	end
end
