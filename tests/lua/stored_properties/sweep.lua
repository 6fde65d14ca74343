-- Every stored property of every registered type set at its edges, saved through both object databases, a variant file and a holder; RUN "save" or "load" (set in front by the test) and the next run compares.
-- The first run writes what each object held into res://expected.lua; the later one loads each object and prints a
-- line for every one that does not come back as it was, then one line of counts.
local main = Main:create(VideoMode(64, 64, false, false))
assert(main, "no application object")
local persist = IAPI_Persist:get_singleton()
local vars = GlobalVars:get_singleton()
-- The properties a database stores: those of the usage bits DATABASE (2) and CREATION_PARAM (32).
local function stored(p)
  return math.floor(p.usage_flags / 2) % 2 == 1 or math.floor(p.usage_flags / 32) % 2 == 1
end

local function number_text(n)
  if n ~= n then return "nan" end
  return string.format("%.17g", n)
end

local value_text

-- The stored properties of an object, as text, by their names (a bag lists them in the order of its table).
local function object_text(o, depth)
  local list = List_IAPI__PropertyInfo_()
  o:get_property_list(list)
  local t = {}
  for i = 0, list:size() - 1 do
    local p = list[i]
    if stored(p) then
      t[#t + 1] = p.path .. "=" .. value_text(o:get(p.path), depth + 1)
    end
  end
  table.sort(t)
  return table.concat(t, "; ")
end

local ARRAY_READERS = {
  [Variant.INT_ARRAY] = "array_get_int", [Variant.REAL_ARRAY] = "array_get_real",
  [Variant.STRING_ARRAY] = "array_get_string", [Variant.BYTE_ARRAY] = "array_get_byte",
}

function value_text(v, depth)
  if v == nil then return "nil" end
  local kind = type(v)
  if kind == "number" then return number_text(v) end
  if kind == "string" then return "'" .. v .. "'" end
  if kind == "boolean" then return tostring(v) end
  local ut = tolua.type(v)
  if ut == "Vector3" then return "V(" .. number_text(v.x) .. "," .. number_text(v.y) .. "," .. number_text(v.z) .. ")" end
  if ut == "Color" then return "C(" .. v.r .. "," .. v.g .. "," .. v.b .. "," .. v.a .. ")" end
  if ut == "Matrix4" then
    local t = {}
    for col = 0, 3 do for row = 0, 3 do t[#t + 1] = number_text(v:get(col, row)) end end
    return "M(" .. table.concat(t, ",") .. ")"
  end
  if ut == "Variant" then
    local reader = ARRAY_READERS[v:get_type()]
    if reader then
      local t = {}
      for i = 0, v:size() - 1 do
        local e = v[reader](v, i)
        t[#t + 1] = type(e) == "number" and number_text(e) or e
      end
      return "A" .. v:get_type() .. "[" .. table.concat(t, ",") .. "]"
    end
    return "T" .. v:get_type() .. ":" .. v:get_string()
  end
  -- An object a property holds (a reference comes as an IObj): its own stored properties, two levels deep.
  if ut == "IObj" or type(v.get_property_list) == "function" then
    local o = tolua.cast(v, "IAPI")
    if not o then return ut end
    if depth > 2 then return "<" .. o:get_type() .. ">" end
    return "<" .. o:get_type() .. " " .. object_text(o, depth) .. ">"
  end
  return ut .. ":" .. Variant(v):get_string()
end

-- The values each kind of property is set to: the edges of the numbers, the empty and a long text, arrays of one and
-- of many elements.
local LONG = string.rep("abcdefghij", 1000)
local function array(kind, n, f)
  local a = Variant(kind, n)
  local setter = ({ [Variant.INT_ARRAY] = "array_set_int", [Variant.REAL_ARRAY] = "array_set_real",
    [Variant.STRING_ARRAY] = "array_set_string", [Variant.BYTE_ARRAY] = "array_set_byte" })[kind]
  for i = 0, n - 1 do a[setter](a, i, f(i)) end
  return a
end
local BIG, TINY = 3.4028234663852886e38, 1.4e-45
local EDGES = {
  [Variant.BOOL] = { true, false },
  [Variant.INT] = { 0, -1, 2147483647, -2147483648, 256 },
  [Variant.REAL] = { 0, -1, 0.1, TINY, BIG, -1e300 },
  [Variant.STRING] = { "", LONG },
  [Variant.PLANE] = { Plane(1, 0, 0, 0), Plane(0, 0, 1, -BIG) },
  [Variant.QUAT] = { Quat(0, 0, 0, 1), Quat(BIG, -TINY, 0, -1) },
  [Variant.VECTOR3] = { Vector3(0, 0, 0), Vector3(BIG, -BIG, TINY) },
  [Variant.COLOR] = { Color(0, 0, 0, 0), Color(255, 255, 255, 255) },
  [Variant.INT_ARRAY] = { array(Variant.INT_ARRAY, 1, function() return -2147483648 end),
    array(Variant.INT_ARRAY, 3000, function(i) return i * 7919 - 2147483647 end) },
  [Variant.REAL_ARRAY] = { array(Variant.REAL_ARRAY, 1, function() return BIG end),
    array(Variant.REAL_ARRAY, 3000, function(i) return i / 7 end) },
  [Variant.STRING_ARRAY] = { array(Variant.STRING_ARRAY, 1, function() return "" end),
    array(Variant.STRING_ARRAY, 300, function(i) return string.rep("x", i) end) },
  [Variant.BYTE_ARRAY] = { array(Variant.BYTE_ARRAY, 1, function() return 0 end),
    array(Variant.BYTE_ARRAY, 3000, function(i) return i % 256 end) },
}
local m = Matrix4()
for col = 0, 3 do for row = 0, 3 do m:set(col, row, (col * 4 + row) % 3 == 0 and BIG or -TINY) end end
EDGES[Variant.MATRIX4] = { Matrix4(), m }

-- The numbers of an enumeration or a set of flags just past its names, and past a range's ends.
local function hinted_edges(o, path, kind)
  local hint = o:get_property_hint(path)
  local extra = {}
  if kind == Variant.INT or kind == Variant.REAL then
    if hint.type == IAPI.PropertyHint.HINT_ENUM or hint.type == IAPI.PropertyHint.HINT_FLAGS then
      local names = 1
      for _ in hint.hint:gmatch(",") do names = names + 1 end
      extra = { names, names + 1, 2 ^ names, -2 }
    elseif hint.type == IAPI.PropertyHint.HINT_RANGE then
      local low, high = hint.hint:match("^([^,]+),([^,]+)")
      low, high = tonumber(low), tonumber(high)
      if low and high then extra = { low - 1, high + 1, low - 0.5, high + 0.5 } end
    end
  end
  return extra
end

-- The registered types.
local function types()
  local list = List_String_()
  persist:get_registered_types(list)
  local out = {}
  for i = 0, list:size() - 1 do out[#out + 1] = list[i] end
  table.sort(out)
  return out
end

local renderer = Renderer:get_singleton()
if RUN == "save" then
  FileHelpers:write_buffer_to_file("res://four_by_two.png", PNG_MemCompress:compress(Image(4, 2, Image.FORMAT_RGBA)))
end
-- The types that a script makes with what they need before their properties mean anything; every other type as
-- the store makes it from no parameters.
local MAKERS = {
  Animation = function()
    local p = Table_String_Variant_()
    p:set("track_names", array(Variant.STRING_ARRAY, 2, function(i) return i == 0 and "hips" or "arm" end))
    return persist:instance_type("Animation", p)
  end,
  SphereVolume = function() return SphereVolume(1.5) end,
  PillVolume = function() return PillVolume(2, 0.5) end,
  ConvexPolygonVolume = function() return ConvexPolygonVolume(Vector3(1, 2, 3)) end,
  Skeleton = function() local k = renderer:create_skeleton() k:create(3) return k end,
  Surface = function()
    local f = renderer:create_surface()
    f:create(Surface.PRIMITIVE_TRIANGLES, Surface.FORMAT_ARRAY_VERTEX + Surface.FORMAT_ARRAY_NORMAL, 0, 3)
    return f
  end,
  -- Built in, so that the stored object carries the file's bytes, which the next run's load reads back.
  Texture = function()
    local t = renderer:create_texture() t:load("res://four_by_two.png") t:set_storage_mode(Texture.STORAGE_BUILT_IN)
    return t
  end,
  Mesh = function() local m = renderer:create_mesh() m:set_surface_count(2) return m end,
  PlaneVolume = function() return PlaneVolume() end,
  AnimationSet = function()
    local a = AnimationSet() a:add_animation("walk", Animation()) a:set("blend/walk", 0.5)
    return a
  end,
  -- A bag's properties are what was set on it: one of each kind the sweep sets.
  IAPIData = function()
    local d = IAPIData()
    for kind, values in pairs(EDGES) do d:set("kind" .. kind, values[1]) end
    return d
  end,
}
MAKERS.Skeleton_GL = MAKERS.Skeleton
MAKERS.Light_GL = function() return renderer:create_light() end

local function base(type_name)
  local maker = MAKERS[type_name]
  if maker then
    local ok, o = pcall(maker)
    return ok and o or nil
  end
  return persist:instance_type(type_name)
end

-- The script class of an object, whose own setters the sweep calls too.
local function typed(o)
  for _, name in ipairs({ o:get_type(), o:persist_as(), (o:get_type():gsub("_GL%d*$", "")) }) do
    if _G[name] then
      local t = tolua.cast(o, name)
      if t then return t end
    end
  end
  return o
end

-- The script setter of a property: set_ and its name, or set_ and its last part.
local function setter_of(o, path)
  local t = typed(o)
  for _, name in ipairs({ "set_" .. path:gsub("/", "_"), "set_" .. path:match("[^/]*$") }) do
    if type(t[name]) == "function" then return name end
  end
  return nil
end

-- Every case: a type, a property, one of the values it is set to, and set by name or by the property's own setter.
local function cases()
  local out = {}
  local swept = {}
  for _, type_name in ipairs(types()) do
    local o = base(type_name)
    local before = #out
    if o then
      local list = List_IAPI__PropertyInfo_()
      o:get_property_list(list)
      for i = 0, list:size() - 1 do
        local p = list[i]
        if stored(p) then
          local values = {}
          for _, v in ipairs(EDGES[p.type] or {}) do values[#values + 1] = v end
          for _, v in ipairs(hinted_edges(o, p.path, p.type)) do values[#values + 1] = v end
          -- A number's own setter may keep what a set by name refuses.
          local setter = (p.type == Variant.INT or p.type == Variant.REAL) and setter_of(o, p.path)
          for k, v in ipairs(values) do
            out[#out + 1] = { type = type_name, path = p.path, value = v, name = type_name .. "/" .. p.path .. "/" .. k }
            if setter then
              out[#out + 1] = { type = type_name, path = p.path, value = v, setter = setter,
                name = type_name .. "/" .. p.path .. "/" .. setter .. k }
            end
          end
        end
      end
    end
    swept[#swept + 1] = type_name .. " " .. (#out - before)
  end
  return out, swept
end

-- The object of a case, made anew. A setter that refuses the value's kind raises an error; it is kept as made.
local function made(c)
  local o = base(c.type)
  if c.setter then
    local t = typed(o)
    pcall(t[c.setter], t, c.value)
  else
    o:set(c.path, c.value)
  end
  return o
end

local sql_client = SQL_Client_SQLite(vars:translate_path("res://objects.db"))
sql_client:query("CREATE TABLE IF NOT EXISTS objects (id INTEGER PRIMARY KEY, path TEXT UNIQUE NOT NULL, type TEXT, creation_params BLOB, data BLOB)", {})
sql_client:query("CREATE TABLE IF NOT EXISTS dependencies (id INTEGER, depends_id INTEGER)", {})
local databases = { file = IAPI_DB_File("res://objects"), sqlite = IAPI_DB_SQL(sql_client) }
local STORES = { "file", "sqlite", "holder", "variant" }

if RUN == "save" then
  local out = assert(io.open(vars:translate_path("res://expected.lua"), "w"))
  local refused = 0
  local all, swept = cases()
  print("swept " .. table.concat(swept, ", "))
  for _, c in ipairs(all) do
    for _, store in ipairs(STORES) do
      local o = made(c)
      local expected = object_text(o, 0)
      local answer
      if store == "file" or store == "sqlite" then
        persist:set_db(databases[store])
        answer = persist:save(o, "/" .. c.name)
      elseif store == "holder" then
        persist:set_db(databases.sqlite)
        local h = IAPIData() h:set("held", o) h:set("score", 42)
        answer = persist:save(h, "/held/" .. c.name)
      else
        local f = VariantFile()
        f:set("held", o)
        f:set("score", 42)
        answer = f:save(vars:translate_path("res://" .. c.name:gsub("[^%w]", "_") .. ".var"))
      end
      if answer == 0 then
        out:write(string.format("E[#E + 1] = { %q, %q, %q }\n", store, c.name, expected))
      else
        refused = refused + 1
        print("refused " .. store .. " " .. c.name .. " " .. answer)
      end
    end
  end
  out:close()
  print("saved, " .. refused .. " refused")
else
  E = {}
  dofile(vars:translate_path("res://expected.lua"))
  local differ = 0
  for _, e in ipairs(E) do
    local store, name, expected = e[1], e[2], e[3]
    local o, answer
    if store == "file" or store == "sqlite" then
      persist:set_db(databases[store])
      o = persist:load("/" .. name)
      answer = persist:get_load_error()
    elseif store == "holder" then
      persist:set_db(databases.sqlite)
      local h = persist:load("/held/" .. name)
      answer = persist:get_load_error()
      if h and h:get("score") ~= 42 then answer = "score " .. tostring(h:get("score")) end
      o = h and h:get("held")
      o = o and tolua.cast(o, "IAPI")
    else
      local f = VariantFile()
      answer = f:load(vars:translate_path("res://" .. name:gsub("[^%w]", "_") .. ".var"))
      if answer == 0 and f:get("score") ~= 42 then answer = "score " .. tostring(f:get("score")) end
      o = answer == 0 and f:get("held")
      o = o and tolua.cast(o, "IAPI")
    end
    local got = o and object_text(o, 0) or "nothing"
    if answer ~= 0 or got ~= expected then
      differ = differ + 1
      print("differs " .. store .. " " .. name .. " answer " .. tostring(answer) .. "\n  saved: " .. expected:sub(1, 400) ..
          "\n  loaded: " .. got:sub(1, 400))
    end
  end
  print("loaded " .. #E .. ", " .. differ .. " differ")
end
os.exit(0)
