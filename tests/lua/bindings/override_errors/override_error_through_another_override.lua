-- An override that fails inside an engine call made by another override: the outer one gets the error, can catch it, and otherwise passes it on to the script.
local inner = Lua__IAPIData()
inner:tolua__set_instance({ get_property_hint = function() local missing = nil return missing.hint end })
local outer = Lua__IAPIData()
outer:tolua__set_instance({ get_property_hint = function(self, path)
	if tostring(path) == "caught" then
		local ok, err = pcall(inner.get_property_hint, inner, "x")
		print("outer caught: " .. tostring(err))
		return nil
	end
	return inner:get_property_hint("x")
end })
print("hint " .. outer:get_property_hint("caught").type)
outer:get_property_hint("passed")
print("not reached")
