-- Sweeps a script error over every point of a deletion, through the shared
-- sweep (lua/bindings/gui_error_sweeps/sweep.lua, loaded first): armed at the
-- n-th finaliser (arm_countdown) or the n-th growing allocation
-- (arm_allocation_failure) from the delete on, n = 1, 2, ... until the error
-- is no longer raised. After each round the object is either gone with every
-- handle of it dead, or, where the error came before the deletion began,
-- still there with every handle working; what the deletion leaves works
-- either way, and the round after it gives what the control gave.
--
-- A scenario is a function that makes the round's world and answers it:
--   delete()   the deletion swept
--   handles    functions that each use one handle of what is deleted (they
--              raise "object was deleted" once it is)
--   kept       (optional) functions that each use one handle of what the
--              deletion leaves (they work in every round)
--   caught_before  (optional) true where the deletion runs in a slot: an
--              error that lands as the slot is called is the engine's, caught
--              there, and the object is kept without an error
--   there()    true while the engine still has the object
--   done()     lets go of what the round made
local ARMED_ERRORS = { arm_countdown = "countdown slip", arm_allocation_failure = "not enough memory" }
local GONE = "object was deleted"

local function state_of(w)
	for i, use in ipairs(w.kept or {}) do
		local ok, err = pcall(use)
		if not ok then
			return "kept handle " .. i .. " raised '" .. tostring(err) .. "'"
		end
	end
	local working, dead = 0, 0
	for i, use in ipairs(w.handles) do
		local ok, err = pcall(use)
		if ok then
			working = working + 1
		elseif string.find(tostring(err), GONE, 1, true) then
			dead = dead + 1
		else
			return "handle " .. i .. " raised '" .. tostring(err) .. "'"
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

-- What a round gave: the world's state after its delete, and how the delete
-- raised (the armed error, or another).
local function result_of(w, ok, err, arm)
	local result = state_of(w)
	if not ok then
		local armed = arm and tostring(err) == ARMED_ERRORS[arm]
		result = (armed and "raised, " or ("raised '" .. tostring(err) .. "', ")) .. result
	end
	return result
end

local function unarmed_round(scenario)
	local w = scenario()
	local ok, err = pcall(w.delete)
	local result = result_of(w, ok, err)
	w.done()
	return result
end

-- Answers the control's result, the rounds that went wrong (as text), how
-- many points were swept and how many rounds raised the armed error after
-- the object was gone.
function sweep_deletion(scenario)
	local control = unarmed_round(scenario)
	local wrong, points, raised_gone = {}, 0, 0
	local w -- the world of the round under way
	local function let_go()
		if w then
			w.done()
			w = nil
		end
	end
	for _, arm in ipairs({ "arm_countdown", "arm_allocation_failure" }) do
		local function check(ok, err)
			points = points + 1
			local result = result_of(w, ok, err, arm)
			local caught = w.caught_before
			let_go()
			if result == "raised, deleted" then
				raised_gone = raised_gone + 1
			elseif result ~= "deleted" and result ~= "raised, kept" and not (caught and result == "kept") then
				return false, result
			end
			local next_round = unarmed_round(scenario)
			return next_round == control, "the next round gave " .. next_round
		end
		local report = sweep_kind(arm, function() w.delete() end, check, true, function()
			let_go()
			w = scenario()
		end)
		let_go() -- (the round whose error no longer fired)
		if not string.find(report, "^" .. arm .. " fired ") then
			wrong[#wrong + 1] = report
		end
	end
	return control, table.concat(wrong, "; "), points, raised_gone
end
