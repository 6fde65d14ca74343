local t = Table_String_Variant_()
t:set('k', 5)
t:set(Table_String_Variant_.Pair('j', 'x'))
result = tostring(t:get('k')) .. ',' .. t:get('j') .. ',' .. t:size()
