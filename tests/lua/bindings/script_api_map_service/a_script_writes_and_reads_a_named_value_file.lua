-- The script of ScriptMapServiceTest.AScriptWritesAndReadsANamedValueFile.
vf = VariantFile:new()
vf:set('name', 'Cave') vf:set('rating', 4)
saved = vf:save(folder .. '/values')
back = VariantFile:new_local()
loaded = back:load(folder .. '/values')
name = back:get('name') rating = back:get('rating')
has = tostring(back:has_var('rating')) .. tostring(back:has_var('nothing'))
back:clear() after = tostring(back:has_var('name'))
