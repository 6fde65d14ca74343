-- os.exit in the predelete override of an object that only the script held,
-- run by the collector.
local o = Lua__IAPIData()
o:tolua__set_instance({ predelete = function()
	print('exiting from the predelete override')
	os.exit(3)
end })
o = nil
for i = 1, 4 do
	collectgarbage()
end
print('the collection went on')
