-- Put in front of the scripts that sweep a finaliser's error over a
-- scenario: arm_finaliser(n) leaves the collector finalising one userdata a
-- step, with a debt that has every allocation check step it, and the n-th
-- finaliser from then raises "finaliser slip" once; disarm_finaliser() ends
-- it, collects, and answers whether the error was raised.
local left, fired, finalised = -1, false, 0
local proto = newproxy(true)
getmetatable(proto).__gc = function()
	finalised = finalised + 1
	if left > 0 then
		left = left - 1
		if left == 0 then
			left, fired = -1, true
			error("finaliser slip", 0)
		end
	end
end
local debt
function arm_finaliser(n)
	left, fired = -1, false
	for i = 1, n + 1000 do
		newproxy(proto)
	end
	finalised = 0
	collectgarbage("setstepmul", 10)
	repeat collectgarbage("step", 0) until finalised > 0
	left = n
	debt = string.rep("x", 1000000)
end
function disarm_finaliser()
	left, debt = -1, nil
	collectgarbage("setstepmul", 200)
	collectgarbage()
	return fired
end
