-- A serialize override keeps the Serializer it was lent, and arms a
-- finaliser that raises at the n-th step of the collector after it, so that
-- the error lands at each point of the hook's end in turn. Each round's kept
-- Serializer must be refused, and a round whose error fired must not save as
-- if nothing happened.
class("Rec", Lua__IAPIData)
local arm_at
function Rec:serialize(s, usage)
	KEPT = s
	if arm_at then
		local n = arm_at
		arm_at = nil
		arm_finaliser(n)
	end
	return 0
end

local rounds, caught, refused = 0, 0, 0
for n = 1, 400 do
	KEPT = nil
	local r = Rec:new()
	r:tolua__set_instance(r)
	local vf = VariantFile()
	vf:set("r", Variant(r))
	arm_at = n
	local ok, answer = pcall(vf.save, vf, "res://x.vf")
	if not disarm_finaliser() then
		break
	end
	rounds = rounds + 1
	if not ok or answer ~= 0 then
		caught = caught + 1
	end
	local used, err = pcall(function() KEPT:add_int8(1) end)
	if not used and tostring(err):find("lent it for one call only", 1, true) then
		refused = refused + 1
	end
end
print("rounds " .. tostring(rounds > 2) .. ", all caught " .. tostring(caught == rounds) ..
	", all refused " .. tostring(refused == rounds) .. ", went on")
