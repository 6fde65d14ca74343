-- The error sweep over one scenario: for each kind of armed error and for
-- n = 1, 2, ..., the scenario's slot calls ARM() where the engine's frame is
-- under way, and the n-th point from there raises once; the round runs in a
-- pcall. After each round whose error fired, check() runs the next round
-- unarmed and answers whether it gave the control's result (and why not); it
-- is told whether the error reached the script, and the error it raised there.
-- The sweep of a kind ends at the first n whose error never fired. Answers,
-- for each kind, how many of its errors fired and how many of them reached
-- the script (the others were caught by the engine's own protected calls).
-- With from_start, the n-th point counts from the round's start instead, and
-- nothing waits for ARM(); setup, if given, runs unarmed before each round.
function sweep(round, check, from_start, setup)
	local report = {}
	for _, kind in ipairs({ "arm_allocation_failure", "arm_countdown" }) do
		report[#report + 1] = sweep_kind(kind, round, check, from_start, setup)
	end
	return table.concat(report, ", ")
end

function sweep_kind(kind, round, check, from_start, setup)
	local caught = 0
	for n = 1, 5000 do
		if setup then
			setup()
		end
		local ok, err
		if from_start then
			_G[kind](n)
			ok, err = pcall(round)
		else
			ARM = function() _G[kind](n) end
			ok, err = pcall(round)
			ARM = nil
		end
		if not disarm_countdown() then
			return kind .. " fired " .. (n - 1) .. " caught " .. caught
		end
		if not ok then
			caught = caught + 1
		end
		local good, why = check(ok, err)
		if not good then
			return kind .. " " .. n .. ": " .. why .. (ok and " (the engine caught the error)" or " (the error reached the script)")
		end
	end
	return kind .. ": the errors never ended"
end

-- A check's usual answer: round run unarmed gives CONTROL (and what it gave
-- where not).
function next_round_as_control(round)
	local got = round()
	return got == CONTROL, "the next round gave " .. got .. " where the control gave " .. CONTROL
end

-- Likewise over a configuration file's file access fa: a read of the file
-- that an error unwound may leave fa open, which is the file's matter, not
-- the round's, so it is closed first.
function next_round_with_file_closed(fa, round)
	if fa:is_open() then
		fa:close()
	end
	return next_round_as_control(round)
end

-- Calls ARM once, if a sweep set it.
function arm_here()
	local arm = ARM
	ARM = nil
	if arm then
		arm()
	end
end
