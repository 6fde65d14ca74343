local t = Table_String_Variant_()
local ok, err = pcall(function() t:set({}) end)
result = err
