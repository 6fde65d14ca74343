-- Runs each scenario on the level (read from the local store, read from its file, written to a file and read back), once as the control and then with the n-th growing allocation from the scenario's start failing once (and, for the local store's read, where it is cheap, the n-th finaliser raising once); each caught error must leave the next round the control's. Sets `controls`, `raised` and `mismatch`; `folder` is the run's folder.
local server = Quorvel.MapServer('127.0.0.1', 80)
local data = Quorvel.MapData:get_singleton()

local function new_map()
	local map = Quorvel.Map(2, 2, 1, 1, 1)
	map:set_map_data(data)
	return map
end

local function cells(map)
	local held = 0
	for f = 0, map:get_floor_count() - 1 do
		for r = 0, map:get_row_count() - 1 do
			for c = 0, map:get_column_count() - 1 do
				if map:get_cell(f, c, r).floor_theme ~= 65535 then held = held + 1 end
			end
		end
	end
	return held
end

-- The answer and the cells of a read into a new map.
local function read(load)
	local map = new_map()
	local err = load(map)
	local answer = err .. ' ' .. cells(map)
	map:clear()
	return answer
end

local scenarios = {
	{ 'load_local_map', function() return read(function(map) return server:load_local_map(7, map) end) end, true },
	{ 'load_from_file', function() return read(function(map) return map:load_from_file(folder .. '/level.map') end) end },
	{ 'serialize_to_file', function()
		local map = new_map()
		map:load_from_file(folder .. '/level.map')
		local err = map:serialize_to_file(folder .. '/written.map')
		map:clear()
		return err .. ' ' .. read(function(back) return back:load_from_file(folder .. '/written.map') end)
	end },
}

controls, raised, mismatch = '', 0, nil
for _, scenario in ipairs(scenarios) do
	local name, run, finalisers = scenario[1], scenario[2], scenario[3]
	local control = run()
	controls = controls .. name .. ' ' .. control .. '; '
	-- A round of the others leaves thousands of finalisers to sweep past.
	for _, arm in ipairs(finalisers and { arm_allocation_failure, arm_countdown } or { arm_allocation_failure }) do
		for n = 1, 100000 do
			arm(n)
			local ok = pcall(run)
			if not disarm_countdown() then break end
			if not ok then raised = raised + 1 end
			local next_round = run()
			if next_round ~= control and not mismatch then
				mismatch = name .. ' after the error at ' .. n .. ': ' .. next_round
			end
		end
	end
end
