-- The script of ScriptMapServiceTest.AScriptStoresARecordAndRunsTheListing.
ms = Quorvel.MapServer:new('127.0.0.1')
local t = Table_String_Variant_()
t:set('map', Variant('bytes')) t:set('id', Variant(3)) t:set('name', Variant('a]]b[[c'))
stored = ms:store_local_map(t)
local no_map = Table_String_Variant_() no_map:set('id', Variant(4))
refused = ms:store_local_map(no_map)
list = assert(loadstring(ms:get_local_listing()))()
count = #list name = list[1].name id = list[1].id
status = tostring(ms:get_status() == Quorvel.MapServer.STATUS_NONE)
plain = ms:get_user_info(ms:set_user_info('alice:open sesame'))
