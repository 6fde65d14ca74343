-- The script of ScriptApiProgram.ConstructorsGiveTheirOwnership.
local kept = Table_String_Variant_:new()
kept:set('a', 1)
local owned = Table_String_Variant_:new_local()
local called = Table_String_Variant_()
owned = nil called = nil
for i = 1, 100 do local t = Table_String_Variant_:new_local() t:set('x', i) end
collectgarbage('collect') collectgarbage('collect')
print(kept:get('a'))
kept:delete()
print((pcall(function() return kept:size() end)))
local gone = Table_String_Variant_:new_local()
gone:delete()
gone = nil kept = nil
collectgarbage('collect') collectgarbage('collect')
local a, b, c = IAPIData:new(), IAPIData:new_local(), IAPIData()
a:set('n', 1) b:set('n', 2) c:set('n', 3)
local holder = IAPIData()
holder:set('a', a) holder:set('b', b) holder:set('c', c)
a = nil b = nil c = nil
for i = 1, 4 do collectgarbage('collect') end
print(holder:get('a'):get('n'), holder:get('b'):get('n'), holder:get('c'):get('n'))
print(tolua.type(holder:get('b')))
holder = nil
for i = 1, 4 do collectgarbage('collect') end
print('done')
