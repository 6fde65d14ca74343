-- An object's type asked of its override while an array holding it is made
-- text: the override makes the same array's text, which comes out whole.
local thing = Lua__IAPIData()
local inventory, inner
local busy = false
thing:tolua__set_instance({ get_type = function(self)
	if not busy then
		busy = true
		inner = tostring(inventory)
		busy = false
	end
	return 'Thing'
end })
inventory = Variant({ thing, 3 })
local outer = tostring(inventory)
print('outer ' .. outer .. ', inner ' .. tostring(inner))
