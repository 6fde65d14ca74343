-- The script of ScriptApiProgram.OverloadsFallBackFromTheHighestNumber.
local t = Table_String_Variant_()
t:set('k', 5)
t:set(Table_String_Variant_.Pair('j', 'x'))
print(t:get('k'), t:get('j'), t:size())
print(IAPI.PropertyHint().type, IAPI.PropertyHint(IAPI.PropertyHint.HINT_RANGE, '0,1').hint)
