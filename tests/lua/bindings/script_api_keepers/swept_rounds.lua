-- Loaded for the sweep of script errors over a keeper's round (make, drop, free): the n-th growing allocation fails, or the n-th finaliser raises, n = 1, 2, ... until the error no longer fires. What each cut round leaves, finished as the round without an error finishes it, must be what that round leaves: every kept object free of its keeper, and as many objects living.

-- The kept objects of the round under way, by their place in kept_names
-- (filled first: a store into it allocates nothing).
local held = {}

local function round()
	make()
	for i, name in ipairs(kept_names) do
		held[i] = _G[name] or held[i]
	end
	drop()
	if free then
		free()
	end
end

local function collect()
	collectgarbage()
	collectgarbage()
end

-- Finishes what the round left as the round would have (the keeper freed,
-- the script's handles dropped), and answers the kept objects that the
-- engine still keeps: each is deleted in turn (or let go, where a script
-- cannot delete it), a keeper among them before what it keeps, until a pass
-- finds only objects whose delete is refused as kept.
local function finish()
	for i, name in ipairs(kept_names) do
		held[i] = _G[name] or held[i]
	end
	if free then
		pcall(free)
	end
	drop()
	collect()
	local refused
	repeat
		local went = false
		refused = {}
		for i, name in ipairs(kept_names) do
			local o = held[i]
			if o then
				local ok, err = pcall(function() o:delete() end)
				if not ok and string.find(tostring(err), "keeps", 1, true) then
					refused[#refused + 1] = name .. " is kept still"
				else
					held[i] = false
					went = true
				end
			end
		end
		collect()
	until not went or #refused == 0
	for i = 1, #kept_names do
		held[i] = false
	end
	collect()
	return table.concat(refused, ", ")
end

-- Answers the rounds that left a kept object kept (as text), how many points
-- were swept, and how many more objects live after the sweep than after the
-- round without an error.
function sweep_keeper_round()
	for i = 1, #kept_names do
		held[i] = false
	end
	round()
	finish()
	local live = live_objects()
	local wrong, points = {}, 0
	for _, kind in ipairs({ "arm_allocation_failure", "arm_countdown" }) do
		for n = 1, 5000 do
			_G[kind](n)
			pcall(round)
			if not disarm_countdown() then
				break
			end
			points = points + 1
			local bad = finish()
			if bad ~= "" then
				wrong[#wrong + 1] = kind .. "(" .. n .. "): " .. bad
			end
		end
	end
	-- (an object a cut round left may go in a later round's collections: the
	-- count is the sweep's, once every round is finished)
	round()
	finish()
	collect()
	return table.concat(wrong, "; "), points, live_objects() - live
end
