-- The n-th lookup of the round raises, for every lookup the sizing and the
-- check make: the script's pcall gets it each time, and the round after it
-- is the control's.
local c_result, c_size, c_draws = round(nil)
local control = c_result .. " " .. c_size .. " " .. c_draws
local rounds, caught, like_control = 0, 0, 0
for n = 1, 200 do
	local result, size, draws, raised = round({ kind = "lookup", n = n })
	if not raised then
		break
	end
	rounds = rounds + 1
	if result:find("slip ", 1, true) then
		caught = caught + 1
	end
	local r2, s2, d2 = round(nil)
	if r2 .. " " .. s2 .. " " .. d2 == control then
		like_control = like_control + 1
	end
end
print("control " .. control .. ", at least 15 rounds " .. tostring(rounds >= 15) .. ", all caught " ..
	tostring(caught == rounds) .. ", next rounds as the control " .. tostring(like_control == rounds))
