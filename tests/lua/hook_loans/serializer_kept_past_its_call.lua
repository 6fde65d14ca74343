-- A save whose object's serialize override keeps the Serializer it was lent,
-- the error armed by ARM (the kind and its count set by the sweep) from
-- inside the override, so that it lands at one point of the hook's end or
-- of what follows it. Each round reports what the save answered, whether
-- the error fired, and what using the kept Serializer afterwards gave.
class("Rec", Lua__IAPIData)
function Rec:serialize(s, usage)
	KEPT = s
	if ARM then
		local arm = ARM
		ARM = nil
		arm()
	end
	return 0
end

-- One round: the save (under pcall), then a use of what the override kept.
function round(path)
	KEPT = nil
	local r = Rec:new()
	r:tolua__set_instance(r)
	local vf = VariantFile()
	vf:set("r", Variant(r))
	local ok, answer = pcall(vf.save, vf, path)
	local fired = disarm_countdown()
	local used, use_error = pcall(function() KEPT:add_int8(1) end)
	return ok, answer, fired, used, use_error
end

-- The sweep over the error's point, for both kinds of error; each error
-- round is followed by a control round. Answers "" or the first mismatch;
-- ROUNDS[kind] counts the points met and the errors the script caught.
ROUNDS = {}
function sweep(path, most)
	for _, kind in ipairs({ "arm_countdown", "arm_allocation_failure" }) do
		local any = false
		local rounds = { points = 0, caught = 0 }
		ROUNDS[kind] = rounds
		for n = 1, most do
			collectgarbage("setstepmul", 10)
			ARM = function() _G[kind](n) end
			local ok, answer, fired, used, use_error = round(path)
			if not fired then
				if not any then
					return kind .. ": the error never fired"
				end
				break
			end
			any = true
			rounds.points = n
			if not ok then
				rounds.caught = rounds.caught + 1
			end
			if used or not tostring(use_error):find(LENT, 1, true) then
				return kind .. " " .. n .. ": the kept serializer was used: " .. tostring(use_error)
			end
			if ok and answer == 0 then
				return kind .. " " .. n .. ": the save answered OK past the error"
			end
			collectgarbage("setstepmul", 200)
			ok, answer, fired, used, use_error = round(path)
			if not ok or answer ~= 0 or used or not tostring(use_error):find(LENT, 1, true) then
				return kind .. " " .. n .. ": the next round is not the control's: " .. tostring(ok) .. " " ..
					tostring(answer) .. " " .. tostring(use_error)
			end
			if n == most then
				return kind .. ": still firing at " .. most
			end
		end
	end
	return ""
end
