-- What the cases of saves and loads made inside one another share: a map every writer refuses, maps of the nested pack, an object whose getter runs script code, the stores an outer save writes to, and the loads a getter makes that fail through script code.
local store = IAPI_Persist:get_singleton()
local data = Quorvel.MapData:get_singleton()

pack_hooks = {
  scene = function() end,
  floor_index = function() return 0 end,
}
scene_hooks = { made = function() end }

function path_of(name)
  return folder .. '/' .. name
end

-- A map that every map writer refuses: a cell whose floor no pack names, in
-- a floor registry of its own (kept, as the map does not hold it).
local refused_registries = {}
function refused_map()
  local d = Quorvel.MapData()
  refused_registries[#refused_registries + 1] = d
  local u = Quorvel.Map(2, 2, 1, 4, 4)
  local c = Quorvel.Cell()
  c.floor_theme = d:add_floor(Quorvel.FloorThemeModel())
  u:set_map_data(d)
  u:set_cell(0, 1, 1, c)
  return u
end

-- A map with one cell, at floor 0, column 1, row 1, of the nested pack's
-- one floor; the pack, loaded for it, is kept until release().
local kept_packs = {}
function pack_map()
  local pack = store:load('packs/nested')
  pack:call('load_map_data')
  kept_packs[#kept_packs + 1] = pack
  local m = Quorvel.Map(2, 2, 1, 4, 4)
  m:set_map_data(data)
  local c = Quorvel.Cell()
  c.floor_theme = data:get_pack_index(pack)
  m:set_cell(0, 1, 1, c)
  return m
end

-- Lets go of what the stores keep, before the case's state ends.
function release()
  kept_packs = {}
  refused_registries = {}
end

-- Whether the map holds the pack map's one cell, on a floor of the nested pack.
function placed(m)
  local c = m:get_cell(0, 1, 1)
  if c:is_empty() then
    return 'no cell'
  end
  local theme = data:get_floor(c.floor_theme)
  local pack = data:get_content_pack(theme.content_pack)
  return pack:get_ID() == store:get_db():get_ID('packs/nested') and 'placed' or 'another floor'
end

function fresh_map()
  return Quorvel.Map(2, 2, 1, 4, 4)
end

-- An object of one stored property 'a', 1, whose getter runs the action
-- each time it is asked (a database's save asks for its block and for the
-- objects it depends on) and keeps the action's answer in inner_answer.
inner_answer = nil
function object_whose_getter_runs(action)
  local o = Lua__IAPIData()
  o:tolua__set_instance({
    get_property_list = function(self, list)
      list:push_back(IAPI.PropertyInfo(Variant.INT, 'a'))
    end,
    get = function(self, path)
      if path == 'a' then
        inner_answer = tostring(action())
        return 1
      end
    end,
  })
  return o
end

local function make_object_tables(c)
  c:query('CREATE TABLE objects (id INTEGER PRIMARY KEY, path TEXT UNIQUE, type TEXT, creation_params BLOB, data BLOB)')
  c:query('CREATE TABLE dependencies (id INTEGER, depends_id INTEGER)')
end

local function new_folder(name)
  local dir = path_of(name)
  DirAccess:create():make_dir(dir)
  return dir
end

-- An outer store of objects: the save writes the object at '/outer' into
-- the database writer() gives, and stored() reads it back through reader()'s.
local function database_store(writer, reader)
  return {
    save = function(action)
      return writer():save(object_whose_getter_runs(action), '/outer')
    end,
    stored = function()
      local back = IAPIData()
      local db = reader()
      return 'load ' .. db:load(back, db:get_ID('/outer')) .. ', a ' .. tostring(back:get('a'))
    end,
  }
end

-- The stores an outer save writes to: save(action) makes the save, with
-- the action run by script code that the save calls, and answers it;
-- stored() is what a new reader finds there afterwards. The files and
-- databases save an object whose getter runs the action.
outer_stores = {
  variant_file = function()
    local file = path_of('outer.vf')
    return {
      save = function(action)
        local vf = VariantFile()
        vf:set('ver', 2)
        vf:set('obj', object_whose_getter_runs(action))
        return vf:save(file)
      end,
      stored = function()
        local back = VariantFile()
        if back:load(file) ~= 0 then
          return 'no file'
        end
        return 'ver ' .. tostring(back:get('ver')) .. ', a ' .. tostring(back:get('obj'):get('a'))
      end,
    }
  end,
  file_database = function()
    local dir = new_folder('outer_objects')
    local function open() return IAPI_DB_File(dir) end
    return database_store(open, open)
  end,
  sql_database = function()
    local file = path_of('outer.db')
    local c = SQL_Client_SQLite(file)
    make_object_tables(c)
    return database_store(function() return IAPI_DB_SQL(c) end,
      function() return IAPI_DB_SQL(SQL_Client_SQLite(file)) end)
  end,
  -- The pack map, whose pack runs the action as the map asks it for its
  -- floor's scene.
  map_file = function()
    local file = path_of('outer.map')
    return {
      save = function(action)
        local m = pack_map()
        pack_hooks.scene = function()
          pack_hooks.scene = function() end
          inner_answer = tostring(action())
        end
        return m:serialize_to_file(file)
      end,
      stored = function()
        local floor_index = pack_hooks.floor_index
        pack_hooks.floor_index = function() return 0 end
        local back = fresh_map()
        local answer = back:load_from_file(file)
        pack_hooks.floor_index = floor_index
        return 'load ' .. answer .. ', ' .. placed(back)
      end,
    }
  end,
}

-- Saves that every store refuses, through the refused map.
refused_saves = {
  variant_file = function()
    local vf = VariantFile()
    vf:set('map', refused_map())
    return vf:save(path_of('inner.vf'))
  end,
  map_file = function()
    return refused_map():serialize_to_file(path_of('inner.map'))
  end,
  file_database = function()
    return IAPI_DB_File(new_folder('inner_objects')):save(refused_map(), '/inner')
  end,
}

-- An object whose stored form is of the type 'Raising', whose creation
-- function raises: reading one fails through script code.
function raising_object()
  local r = Lua__IAPIData()
  r:tolua__set_instance({ persist_as = function() return 'Raising' end })
  return r
end

local function holder_of(value)
  local h = IAPIData()
  h:set('held', value)
  return h
end

-- Loads that fail through script code that they call, each prepared by
-- prepare_failing_loads() while nothing fails yet: the pack map's reads
-- through a pack that raises (into the map given, else a fresh one), and
-- reads of objects of the type 'Raising'.
local server
local prepared = {}
failing_loads = {
  map_file = function(m)
    return (m or fresh_map()):load_from_file(prepared.map_file)
  end,
  local_map = function(m)
    return Quorvel.MapServer('127.0.0.1', 80):load_local_map(0, m or fresh_map(), prepared.local_map)
  end,
  map_response = function(m)
    return server:load_map_response(m or fresh_map())
  end,
  variant_file_value = function()
    local vf = VariantFile()
    vf:load(prepared.variant_file)
    return tostring(vf:get('raising'))
  end,
  file_database = function()
    local db = IAPI_DB_File(prepared.file_database)
    return db:load(IAPIData(), db:get_ID('/raising'))
  end,
  sql_database = function()
    local db = IAPI_DB_SQL(SQL_Client_SQLite(prepared.sql_database))
    return db:load(IAPIData(), db:get_ID('/raising'))
  end,
  object_store = function()
    return tostring(store:load('objects/raising'))
  end,
}

local function hex_of(text)
  return (text:gsub('.', function(ch) return string.format('%02x', string.byte(ch)) end))
end

-- A map service client whose last reply holds the map record's bytes,
-- through the test peer's raw reply on the port.
-- A map service's reply holds the map in the memory form, as a local map
-- record does: the record's bytes, taken from the record at the path.
local function map_reply_bytes(local_path)
  local vf = VariantFile()
  assert(vf:load(local_path) == 0)
  local map = vf:get('map')
  local bytes = {}
  for i = 0, map:size() - 1 do
    bytes[#bytes + 1] = string.char(map:array_get_byte(i))
  end
  return table.concat(bytes)
end

function client_holding(local_path, port)
  local bytes = map_reply_bytes(local_path)
  local reply = 'HTTP/1.0 200 OK\r\nContent-Length: ' .. #bytes .. '\r\n\r\n' .. bytes
  local client = Quorvel.MapServer('127.0.0.1', port)
  assert(client:request_get('/raw?' .. hex_of(reply)) == 0)
  local deadline = os.time() + 30
  while client:get_status() == Quorvel.MapServer.STATUS_IN_PROGRESS and os.time() < deadline do
    client:poll()
  end
  assert(client:get_status() == Quorvel.MapServer.STATUS_READY, 'the reply came')
  return client
end

-- The pack map stored as a local map record at the path.
function store_locally(m, path)
  m:set_id(7)
  local t = Table_String_Variant_()
  t:set('map', m)
  return Quorvel.MapServer('127.0.0.1', 80):store_local_map(t, path)
end

function prepare_failing_loads(port)
  -- Registered before anything is stored: the store saves only what it can make.
  LuaIAPIFactory:get_singleton():register_type('Raising', function()
    error('the creation function raised', 0)
  end)
  prepared.map_file = path_of('raising.map')
  local a = pack_map():serialize_to_file(prepared.map_file) assert(a == 0, "map " .. a)
  prepared.local_map = path_of('raising_local')
  assert(store_locally(pack_map(), prepared.local_map) == 0)
  server = client_holding(prepared.local_map, port)

  prepared.variant_file = path_of('raising.vf')
  local vf = VariantFile()
  vf:set('raising', raising_object())
  assert(vf:save(prepared.variant_file) == 0)
  prepared.file_database = new_folder('raising_objects')
  assert(IAPI_DB_File(prepared.file_database):save(holder_of(raising_object()), '/raising') == 0)
  prepared.sql_database = path_of('raising.db')
  local c = SQL_Client_SQLite(prepared.sql_database)
  make_object_tables(c)
  assert(IAPI_DB_SQL(c):save(holder_of(raising_object()), '/raising') == 0)
  assert(store:save(holder_of(raising_object()), 'objects/raising') == 0)

  pack_hooks.floor_index = function()
    error('the pack raised', 0)
  end
end
