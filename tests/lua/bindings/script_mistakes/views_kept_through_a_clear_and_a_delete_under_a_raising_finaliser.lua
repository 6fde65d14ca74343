-- The finaliser's error swept over every point of a list's clear and of a
-- Face3's delete: each call raises with its views working or cut off, or
-- ends with them cut off; no view reads what the call freed.
local PART_GONE = "object was deleted (it was part of an object that was deleted or changed)"
local scenarios = {
	function()
		local l = List_int_()
		l:push_back(5)
		local it = l:begin()
		return function() return it:get() end, function() l:clear() end, 5
	end,
	function()
		local f = Face3()
		local e = f.vertex[1]
		return function() return e.x end, function() f:delete() end, 0
	end,
}
local rounds, safe = 0, 0
for _, make in ipairs(scenarios) do
	for n = 1, 200 do
		local read, call, as_before = make()
		local ok = pcall(function() arm_finaliser(n) call() end)
		if not disarm_finaliser() then
			break
		end
		rounds = rounds + 1
		local read_ok, value = pcall(read)
		local cut = not read_ok and tostring(value):find(PART_GONE, 1, true)
		if cut or (not ok and read_ok and value == as_before) then
			safe = safe + 1
		end
	end
end
print("rounds " .. tostring(rounds > 4) .. ", every view safe " .. tostring(safe == rounds) .. ", went on")
