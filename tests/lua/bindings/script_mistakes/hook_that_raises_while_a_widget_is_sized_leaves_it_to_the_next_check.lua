-- Each lookup and each call of the widget's size override raises once in
-- turn while the window is sized and checked: the script's pcall gets the
-- error, and the two checks after it lay the widget out at its minimum
-- height and draw it, as the control's round does. (An error in the
-- window's own sizing leaves the window at the width it then took: the
-- checks grow a window to its root's minimum, as they do for any window.)
local c_result, c_size = round(nil)
local rounds, caught, laid_out, missed = 0, 0, 0, ""
for _, kind in ipairs({ "lookup", "call" }) do
	local r, c = sweep_rounds(function(n) return { kind = kind, name = "get_minimum_size_internal", n = n } end, 50,
		function(n, result, size, draws)
			if size:match("x(%d+)$") == c_size:match("x(%d+)$") and draws > 0 then
				laid_out = laid_out + 1
			else
				missed = missed .. " " .. kind .. " " .. n .. ": " .. size .. " " .. draws
			end
		end)
	rounds, caught = rounds + r, caught + c
end
print("control " .. c_result .. " " .. c_size .. ", at least 4 rounds " .. tostring(rounds >= 4) .. ", all caught " ..
	tostring(caught == rounds) .. ", all laid out again " .. tostring(laid_out == rounds) .. missed)
