-- The n-th lookup of the round raises, for every lookup the sizing and the
-- check make: the script's pcall gets it each time, and the round after it
-- is the control's.
local c_result, c_size, c_draws = round(nil)
local control = c_result .. " " .. c_size .. " " .. c_draws
local like_control = 0
local rounds, caught = sweep_rounds(function(n) return { kind = "lookup", n = n } end, 200, function()
	local r2, s2, d2 = round(nil)
	if r2 .. " " .. s2 .. " " .. d2 == control then
		like_control = like_control + 1
	end
end)
print("control " .. control .. ", at least 15 rounds " .. tostring(rounds >= 15) .. ", all caught " ..
	tostring(caught == rounds) .. ", next rounds as the control " .. tostring(like_control == rounds))
