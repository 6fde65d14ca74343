-- The script of ScriptMapServiceTest.AScriptStoresAMapAndLoadsItBack.
ms = Quorvel.MapServer:new('127.0.0.1', 80)
local m = Quorvel.Map:new(2, 2, 2, 4, 4) m:set_id(12)
local t = Table_String_Variant_() t:set('map', Variant(m)) t:set('name', Variant('Twelve'))
stored = ms:store_local_map(t)
local back = Quorvel.Map:new(2, 2, 2, 4, 4)
loaded = ms:load_local_map(12, back)
missing = ms:load_local_map(13, back)
into_nothing = ms:load_local_map(12, nil)
upload_nothing = ms:request_upload_map(nil, Table_String_Variant_())
list = assert(loadstring(ms:get_local_listing()))()
id = list[1].id name = list[1].name
