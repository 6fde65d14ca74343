-- An override that the engine calls from a bound call: its error is raised in the calling script, with the override's file and line.
local o = Lua__IAPIData()
o:tolua__set_instance({ get_property_hint = function(self, path) error("no hint for " .. tostring(path)) end })
local ok, err = pcall(o.get_property_hint, o, "x")
print("caught: " .. tostring(err))
print("later " .. Vector3(1, 2, 3).x)
o:get_property_hint("y")
print("not reached")
