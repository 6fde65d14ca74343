-- Sweeps a script error over every point of a deletion: armed at the n-th
-- finaliser (arm_countdown) or the n-th growing allocation
-- (arm_allocation_failure) from the call on, n = 1, 2, ... until the error is
-- no longer raised. After each round the object is either gone with every
-- handle of it dead, or, where the error came before the deletion began,
-- still there with every handle working; the round after it gives what the
-- control gave.
--
-- A scenario is a function that makes the round's world and answers it:
--   delete()   the deletion swept
--   handles    functions that each use one handle of what is deleted (they
--              raise once it is)
--   there()    true while the engine still has the object
--   done()     lets go of what the round made
local ARMED_ERRORS = { arm_countdown = "countdown slip", arm_allocation_failure = "not enough memory" }
local MAX_POINTS = 2000

local function state_of(w)
	local working, dead = 0, 0
	for _, use in ipairs(w.handles) do
		if pcall(use) then
			working = working + 1
		else
			dead = dead + 1
		end
	end
	local there = w.there()
	if dead == 0 and there then
		return "kept"
	elseif working == 0 and not there then
		return "deleted"
	end
	return (there and "object there" or "object gone") .. ", " .. working .. " handles working, " .. dead .. " dead"
end

local function round(scenario, arm, n)
	local w = scenario()
	local ok, err = pcall(function()
		if arm then
			_G[arm](n)
		end
		w.delete()
	end)
	local fired = arm and disarm_countdown()
	local result = state_of(w)
	w.done()
	if not ok then
		local armed = arm and tostring(err) == ARMED_ERRORS[arm]
		result = (armed and "raised, " or ("raised '" .. tostring(err) .. "', ")) .. result
	end
	return fired, result
end

-- Answers the control's result, the rounds that went wrong (as text), how
-- many points were swept and how many rounds raised the armed error after
-- the object was gone.
function sweep(scenario)
	local _, control = round(scenario)
	local wrong, points, raised_gone = {}, 0, 0
	for _, arm in ipairs({ "arm_countdown", "arm_allocation_failure" }) do
		for n = 1, MAX_POINTS do
			local fired, result = round(scenario, arm, n)
			if not fired then
				break
			end
			points = points + 1
			if result == "raised, deleted" then
				raised_gone = raised_gone + 1
			elseif result ~= "deleted" and result ~= "raised, kept" then
				wrong[#wrong + 1] = arm .. " " .. n .. ": " .. result
			end
			local _, next_round = round(scenario)
			if next_round ~= control then
				wrong[#wrong + 1] = arm .. " " .. n .. ": the next round gave " .. next_round
			end
			if n == MAX_POINTS then
				wrong[#wrong + 1] = arm .. ": still raised at " .. n
			end
		end
	end
	return control, table.concat(wrong, "; "), points, raised_gone
end
