-- An object whose getter saves that same object into its store every time it is asked, and the stores it saves into: the file and the SQL object database, and a variant file that holds it.
local dir = folder .. '/objects'
DirAccess:create():make_dir(dir)
local client = SQL_Client_SQLite(folder .. '/objects.db')
client:query('CREATE TABLE objects (id INTEGER PRIMARY KEY, path TEXT UNIQUE, type TEXT, creation_params BLOB, data BLOB)')
client:query('CREATE TABLE dependencies (id INTEGER, depends_id INTEGER)')

-- How many times the getter ran; past the budget it saves nothing more, so
-- that a store which would never end stops here too.
asked = 0
budget = 0
-- While set, each ask saves the object again through it (a global, so that
-- the object holds neither its store nor itself).
save_again = nil

-- The object of 'a' = 1.
local function object_that_saves_itself()
  local o = Lua__IAPIData()
  o:tolua__set_instance({
    get_property_list = function(self, list)
      list:push_back(IAPI.PropertyInfo(Variant.INT, 'a'))
    end,
    get = function(self, path)
      if path == 'a' then
        asked = asked + 1
        if save_again and asked < budget then
          save_again()
        end
        return 1
      end
    end,
  })
  return o
end

-- For each store: save() saves its object into it, stored() reads 'a' back
-- through a new reader.
stores = {}

local function database_store(db)
  local store = {}
  local o = object_that_saves_itself()
  store.save = function() return db:save(o, '/itself') end
  store.stored = function()
    local back = IAPIData()
    db:load(back, o:get_ID())
    return tostring(back:get('a'))
  end
  return store
end

stores.file_database = database_store(IAPI_DB_File(dir))
stores.sql_database = database_store(IAPI_DB_SQL(client))

local file = folder .. '/values.bin'
local vf = VariantFile()
local held = object_that_saves_itself()
vf:set('held', held)
stores.variant_file = {
  save = function() return vf:save(file) end,
  stored = function()
    local back = VariantFile()
    back:load(file)
    return tostring(back:get('held'):get('a'))
  end,
}

-- The store's save while every ask saves again, under pcall: its answer, or
-- "raised" when the error of the script code it called reached this script.
function recurring_save(name, p_budget)
  asked = 0
  budget = p_budget
  save_again = stores[name].save
  local ok, answer = pcall(stores[name].save)
  save_again = nil
  return ok and tostring(answer) or 'raised'
end
