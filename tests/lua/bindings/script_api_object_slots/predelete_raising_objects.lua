-- Script objects whose predelete raises, dropped far from the store's limit;
-- then the script stops its collector and makes and drops many objects.
-- predeletes counts the predeletes that ran, nils the creations that answered
-- nil, failed those that raised.
class('Fragile', Lua__IAPIData)
function Fragile:predelete()
	predeletes = predeletes + 1
	error('predelete fails')
end
predeletes, nils, failed = 0, 0, 0
do
	for i = 1, 50 do
		Fragile:new()
	end
end
collectgarbage('stop')
for i = 1, @creations@ do
	local ok, made = pcall(function() return @make@ end)
	if not ok then
		failed = failed + 1
	elseif made == nil then
		nils = nils + 1
	end
end
