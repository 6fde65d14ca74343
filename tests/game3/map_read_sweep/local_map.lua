-- Reads the locally stored level 7 into a new map, once as the control and then with the n-th growing allocation, or the n-th finaliser, from the read's start raising once; each caught error must leave the next read the control's. Sets `rounds`, `raised`, `control` and `mismatch`.
local server = Quorvel.MapServer('127.0.0.1', 80)
local data = Quorvel.MapData:get_singleton()

local function read()
	local map = Quorvel.Map(2, 2, 1, 1, 1)
	map:set_map_data(data)
	local err = server:load_local_map(7, map)
	local held = 0
	for f = 0, map:get_floor_count() - 1 do
		for r = 0, map:get_row_count() - 1 do
			for c = 0, map:get_column_count() - 1 do
				if map:get_cell(f, c, r).floor_theme ~= 65535 then held = held + 1 end
			end
		end
	end
	map:clear()
	return err .. ' ' .. held
end

control = read()
rounds, raised, mismatch = 0, 0, nil
for _, arm in ipairs({ arm_allocation_failure, arm_countdown }) do
	for n = 1, 100000 do
		arm(n)
		local ok = pcall(read)
		local fired = disarm_countdown()
		if not fired then break end
		rounds = rounds + 1
		if not ok then raised = raised + 1 end
		local next_round = read()
		if next_round ~= control and not mismatch then
			mismatch = 'after the error at ' .. n .. ': ' .. next_round
		end
	end
end
