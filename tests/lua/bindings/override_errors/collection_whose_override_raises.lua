-- An override that the collector runs (the predelete of a script object Lua lets go of): its error belongs to no script call.
local o = Lua__IAPIData()
o:tolua__set_instance({ predelete = function(self) error("predelete failed") end })
o = nil
for i = 1, 4 do
	collectgarbage()
end
print("went on " .. Vector3(1, 2, 3).x)
