-- The n-th lookup of an overridden operation raising and the n-th call of
-- its override raising end the same: the same answer to the pcall, the same
-- layout and the same draws afterwards.
local differences, compared = {}, 0
for _, name in ipairs({ "get_minimum_size_internal", "draw" }) do
	for n = 1, 50 do
		local l_result, l_size, l_draws, l_raised = round({ kind = "lookup", name = name, n = n })
		local c_result, c_size, c_draws, c_raised = round({ kind = "call", name = name, n = n })
		if not l_raised and not c_raised then
			break
		end
		compared = compared + 1
		local l = l_result .. " " .. l_size .. " " .. l_draws .. " " .. tostring(l_raised)
		local c = c_result .. " " .. c_size .. " " .. c_draws .. " " .. tostring(c_raised)
		if l ~= c then
			differences[#differences + 1] = name .. " " .. n .. ": lookup " .. l .. ", call " .. c
		end
	end
end
print("compared at least 5 " .. tostring(compared >= 5) .. ", differences " ..
	(#differences == 0 and "none" or table.concat(differences, "; ")))
