-- A fresh run: how many of each copy's objects come back with their values.
local persist = IAPI_Persist:get_singleton()
local function count(prefix, from, to, base)
	local found = 0
	for i = from, to do
		local o = persist:load(prefix .. i)
		if o and o:get("n") == base + i then
			found = found + 1
		end
	end
	return found
end
print("found", count("first/", 0, 22, 0), count("second/", 0, 19, 100))
