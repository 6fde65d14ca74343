-- Counts the collector's cycles, whoever runs them: a proxy's finaliser runs
-- in the cycle that finds the proxy dropped, and leaves a new proxy for the
-- next one. With cycle_cost_usec set, each cycle also moves the test's clock
-- on by that much (advance_clock), as if the cycle had taken that long.
cycles = 0
counting_cycles = true
local function leave_sentinel()
	local p = newproxy(true)
	getmetatable(p).__gc = function()
		cycles = cycles + 1
		if cycle_cost_usec then
			advance_clock(cycle_cost_usec)
		end
		if counting_cycles then
			leave_sentinel()
		end
	end
end
leave_sentinel()
