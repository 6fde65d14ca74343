-- The script of LuaTest.AScriptValueTooDeepNeverReachesTheFileCut: a table 100 levels deep is saved and loaded whole, one 140 deep raises and is not stored, and the value it would have replaced stays.
local saved = VariantFile()
saved:set('limit', chain(100, 'bottom'))
saved:set('deep', 'before')
ok, deep_error = pcall(saved.set, saved, 'deep', chain(140, 'bottom'))
loop_ok, loop_error = pcall(saved.set, saved, 'loop', itself)
saved_answer = saved:save(path)

local loaded = VariantFile()
loaded_answer = loaded:load(path)
deep_value = loaded:get('deep')
has_loop = loaded:has_var('loop')
local v = loaded:get('limit')
levels = 0
while tolua.type(v) == 'Variant' and v:get_type() == Variant.VARIANT_ARRAY do
	levels = levels + 1
	v = v:array_get(0)
end
leaf = tostring(v)
