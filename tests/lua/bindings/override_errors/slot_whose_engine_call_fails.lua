-- A signal slot whose engine call meets a failing override: the slot ends at the error, reports it, and the emission and the script go on.
local d = IAPIData()
local o = Lua__IAPIData()
o:tolua__set_instance({ get_property_hint = function() error("hint failed") end })
local r = {}
function r:first()
	o:get_property_hint("x")
	print("first slot went on")
end
function r:second()
	print("second slot ran")
end
d.property_changed_signal:connect(r, "first")
d.property_changed_signal:connect(r, "second")
d:call_changed_signal("x")
print("emitter went on")
