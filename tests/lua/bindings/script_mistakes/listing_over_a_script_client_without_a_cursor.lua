local c = Lua__SQL_Client() c:tolua__set_instance({ query = function() return OK end })
local db = IAPI_DB_SQL(c) local l = List_IAPI_DB__ListingElement_()
print('listed ' .. db:get_listing(l, IAPI_DB.LISTING_PATH) .. ' ' .. l:size())
