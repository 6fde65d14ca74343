-- A serialize override keeps the Serializer it was lent, and arms a
-- finaliser that raises at the n-th step of the collector after it, so that
-- the error lands at each point of the hook's end in turn. Each round's kept
-- Serializer must be refused, and a round whose error fired must not save as
-- if nothing happened.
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
local big
local function arm(n)
	left, fired = -1, false
	for i = 1, n + 1000 do
		newproxy(proto)
	end
	finalised = 0
	collectgarbage("setstepmul", 10)
	repeat collectgarbage("step", 0) until finalised > 0
	-- (one finaliser a step, and a debt that has every allocation check step)
	left = n
	big = string.rep("x", 1000000)
end
local function disarm()
	left, big = -1, nil
	collectgarbage("setstepmul", 200)
	collectgarbage()
	return fired
end

class("Rec", Lua__IAPIData)
local arm_at
function Rec:serialize(s, usage)
	KEPT = s
	if arm_at then
		local n = arm_at
		arm_at = nil
		arm(n)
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
	if not disarm() then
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
