-- A named-value file cleared by its value's creation function while it reads the value on demand, and by an object's getter (which then sets a name) while it saves: each clear takes effect once the read or the save has ended.
local vf = VariantFile()
local during_read
LuaIAPIFactory:get_singleton():register_type('Cleared', function()
	vf:clear()
	during_read = tostring(vf:has_var('other'))
	return IAPIData()
end)
local o = Lua__IAPIData()
o:IAPIData__set('a', 1)
o:tolua__set_instance({ persist_as = function() return 'Cleared' end })
local out = VariantFile()
out:set('made', o)
out:set('other', 2)
out:save('values.bin')

vf:load('values.bin')
local made = vf:get('made')
local read = 'read ' .. tostring(made ~= nil) .. ', kept while reading ' .. during_read ..
	', after it ' .. tostring(vf:has_var('made')) .. ' ' .. tostring(vf:has_var('other'))

local saving = VariantFile()
local g = Lua__IAPIData()
g:IAPIData__set('b', 'written')
local during_save
g:tolua__set_instance({
	get = function(self, path)
		saving:clear()
		during_save = tostring(saving:has_var('kept'))
		saving:set('after', 'set after the clear')
		return g:IAPIData__get(path)
	end,
})
saving:set('object', g)
saving:set('kept', 'in the file')
local answer = saving:save('saved.bin')
local back = VariantFile()
back:load('saved.bin')
local saved = 'save ' .. answer .. ', kept while saving ' .. during_save .. ', after it ' ..
	tostring(saving:has_var('kept')) .. ' ' .. tostring(saving:get('after')) .. ', the file ' ..
	tostring(back:get('kept')) .. ' ' .. tostring(back:has_var('object')) .. ' ' .. tostring(back:has_var('after'))
print(read .. '; ' .. saved)
