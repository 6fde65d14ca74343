-- The script of ScriptSQLTest.TheObjectDatabaseSavesAndLoadsAPropertyBag.
db = IAPI_DB_SQL(c)
local d = IAPIData()
d:set('name', 'lighthouse') d:set('height', 42.5) d:set('lit', true)
assert(db:save(d, 'maps//harbour/') == OK)
local id = db:get_ID('/maps/harbour')
local e = IAPIData()
assert(db:load(e, id) == OK)
local err, kind = db:get_type(id, '')
local list = List_IAPI_DB__ListingElement_()
assert(db:get_listing(list, IAPI_DB.LISTING_PATH, '/MAPS', false) == OK)
local params = Table_String_Variant_()
local params_err = db:get_creation_params(id, params)
result = table.concat({ id, db:get_path(id), kind, e:get('name'), e:get('height'), old_tostring(e:get('lit')),
  list:size(), list[0].path, params_err, params:size(), db:get_ID('/nothing'),
  old_tostring(db:load(IAPIData(), 99) == ERR_DOES_NOT_EXIST) }, ' ')
