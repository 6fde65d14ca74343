-- os.exit in an object's getter override, called by a save as it writes the
-- object's properties.
local o = Lua__IAPIData()
o:IAPIData__set('a', 1)
o:tolua__set_instance({ get = function(self, path)
	print('exiting from the getter')
	os.exit(3)
end })
local vf = VariantFile()
vf:set('o', o)
print('save answered ' .. tostring(vf:save('saved.vf')))
