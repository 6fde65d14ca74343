-- An error text of 32 MiB made by the script; with the argument "raise", an override and a signal slot raise it too, and the script catches the override's.
local text = string.rep("x", 32 * 1024 * 1024)
if arg[1] == "raise" then
	local o = Lua__IAPIData()
	o:tolua__set_instance({ get_property_hint = function(self, path) error(text, 0) end })
	local ok, err = pcall(o.get_property_hint, o, "x")
	print("raised whole: " .. tostring(not ok and err == text))
	local d = IAPIData()
	local slot = {}
	function slot:changed()
		error(text, 0)
	end
	d.property_changed_signal:connect(slot, "changed")
	d:call_changed_signal("x")
end
print("done")
