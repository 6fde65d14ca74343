-- The finaliser's error swept over every point of an element read: the read
-- raises, or answers a view that the owner's deletion cuts off.
local PART_GONE = "object was deleted (it was part of an object that was deleted or changed)"
local rounds, raised, cut_off = 0, 0, 0
for n = 1, 200 do
	local f = Face3()
	local function read()
		arm_finaliser(n)
		return f.vertex[1]
	end
	local ok, e = pcall(read)
	if not disarm_finaliser() then
		break
	end
	rounds = rounds + 1
	f:delete()
	if not ok then
		raised = raised + 1
	else
		local used, err = pcall(function() return e.x end)
		if not used and tostring(err):find(PART_GONE, 1, true) then
			cut_off = cut_off + 1
		end
	end
end
print("rounds " .. tostring(rounds > 2) .. ", each raised or cut off " .. tostring(raised + cut_off == rounds) ..
	", went on")
