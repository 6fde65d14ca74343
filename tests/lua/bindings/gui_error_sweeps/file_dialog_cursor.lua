-- A script's file dialog over a folder of two files (folder) that hears the
-- cursor's file through its hook. The sweep's error counts from the start of
-- a listing, so that it lands in each of the listing's calls into Lua in turn:
-- the hooks' lookups and their arguments' pushes, among them the cursor's.
HEARD = 0
d = GUI.Lua__FileDialog(win)
function d:file_selected(file)
	LAST = { file = file }
	HEARD = HEARD + 1
end
d:tolua__set_instance(d)
d:set_dir(folder)

-- A round: the dialog lists again, and the cursor's file is heard.
local function round()
	local heard = HEARD
	d:update_file_list()
	return "heard " .. (HEARD - heard) .. " on " .. LAST.file
end
CONTROL = round()
result = sweep(round, function()
	return next_round_as_control(round)
end, true)
