-- Sweeps an armed script error over one round of a scenario, counted from the
-- round's start (the n-th growing allocation fails, or the n-th finaliser
-- raises, n = 1, 2, ... until the error no longer fires; the shared sweep of
-- lua/bindings/gui_error_sweeps/sweep.lua, loaded first). After each round the
-- object's indexes must answer as plain walks of it do, later operations on it
-- must work and agree again, and the next round, unarmed, must give the
-- control's result.
--
-- A scenario is a function that makes the round's world and answers it:
--   round()   the operations swept (they call out: slots, hooks, deletes)
--   walk()    what the object holds, as text, found by walking it
--   lookup()  the same text, found through its lookups (by name, id, index,
--             counts), which its indexes answer
--   after()   (optional) later operations on what the round left
--   done()    lets go of what the round made
local function agree(w, when)
	local walked_ok, walked = pcall(w.walk)
	if not walked_ok then
		return when .. ": the walk raised '" .. tostring(walked) .. "'"
	end
	local looked_ok, looked = pcall(w.lookup)
	if not looked_ok then
		return when .. ": the lookup raised '" .. tostring(looked) .. "'"
	end
	if walked ~= looked then
		return when .. ": walked " .. walked .. " where the lookups gave " .. looked
	end
	return nil, walked
end

-- What the round's world holds after it and after its later operations; or
-- what went wrong (second result true).
local function outcome(w)
	local bad, held = agree(w, "after the round")
	if bad then
		return bad, true
	end
	if w.after then
		local ok, err = pcall(w.after)
		if not ok then
			return "the later operations raised '" .. tostring(err) .. "'", true
		end
		local bad_after, held_after = agree(w, "after the later operations")
		if bad_after then
			return bad_after, true
		end
		held = held .. " then " .. held_after
	end
	return held, false
end

local function unarmed_round(scenario)
	local w = scenario()
	local ok, err = pcall(w.round)
	local result = ok and outcome(w) or ("raised '" .. tostring(err) .. "'")
	w.done()
	return result
end

-- Answers the control's result, the rounds that went wrong (as text), and how
-- many points were swept.
function sweep_indexes(scenario)
	local control = unarmed_round(scenario)
	local wrong, points = {}, 0
	local w -- the world of the round under way
	local function let_go()
		if w then
			w.done()
			w = nil
		end
	end
	for _, kind in ipairs({ "arm_countdown", "arm_allocation_failure" }) do
		local function check()
			points = points + 1
			local result, bad = outcome(w)
			let_go()
			if bad then
				return false, result
			end
			local next_round = unarmed_round(scenario)
			return next_round == control, "the next round gave " .. next_round
		end
		local report = sweep_kind(kind, function() w.round() end, check, true, function()
			let_go()
			w = scenario()
		end)
		let_go() -- (the round whose error no longer fired)
		if not string.find(report, "^" .. kind .. " fired ") then
			wrong[#wrong + 1] = report
		end
	end
	return control, table.concat(wrong, "; "), points
end
