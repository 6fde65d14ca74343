-- Saves that answer OK and are read back in a later run, on the object database the settings name: a scene that
-- instances itself or another that instances it, a script's own record class, and two new objects that refer to
-- each other. The test sets RUN ("first" or "next") in front of this file; each run prints one line a case, each
-- case's objects under paths of its own.
local persist = IAPI_Persist:get_singleton()
local vars = GlobalVars:get_singleton()

local sql
if vars:get("iapi_db_type") == "sqlite" then
  sql = SQL_Client_SQLite(vars:translate_path("res://" .. vars:get("sqlite_db_file")))
  sql:query("CREATE TABLE IF NOT EXISTS objects (id INTEGER PRIMARY KEY, path TEXT UNIQUE NOT NULL, type TEXT, creation_params BLOB, data BLOB)", {})
  sql:query("CREATE TABLE IF NOT EXISTS dependencies (id INTEGER, depends_id INTEGER)", {})
end

-- A scene saved before the application registers the engine's types: stored under its own id, it loads into a
-- scene made beforehand, and once the types are registered by itself too.
local early
if RUN == "first" then
  local s = SceneNode() s:set("name", "early")
  early = tostring(persist:save(s, "scene_saved_before_the_types/s"))
else
  local into = persist:load("scene_saved_before_the_types/s", SceneNode())
  early = into and into:get("name") or ("nil " .. persist:get_load_error())
end

-- The application registers the engine's stored types (scenes among them).
local main = Main:create(VideoMode(64, 48, false, true))

local function scene(name)
  local root = SceneNode() root:set("name", name)
  local kid = Node() kid:set("name", "kid") root:add_child(kid) kid:set_owner(root)
  return root
end

local function instance_of(stored, name, into)
  local p = Table_String_Variant_() p:set("instance_from", Variant(stored:get_ID()))
  local inst = tolua.cast(SceneNode:IAPI_DEFAULT_INSTANCE_FUNC("SceneNode", p), "SceneNode")
  inst:set("name", name) into:add_child(inst) inst:set_owner(into)
  return inst
end

-- The names of a loaded scene's children, or "nil".
local function children(path)
  local s = persist:load(path)
  if not s then
    return "nil"
  end
  s = tolua.cast(s, "SceneNode")
  local names = {}
  for i = 0, s:get_child_count() - 1 do
    names[#names + 1] = s:get_child_by_index(i):get("name")
  end
  return table.concat(names, ",")
end

local cases = {}

cases.scene_instances_itself = {
  first = function()
    local root = scene("s")
    local a = persist:save(root, CASE .. "/s")
    instance_of(root, "copy", root)
    return a .. " " .. persist:save(root, CASE .. "/s")
  end,
  next = function() return children(CASE .. "/s") end,
}

-- The later of the two saves closes the loop, whichever it is.
cases.scenes_instance_each_other = {
  first = function()
    local a, b = scene("a"), scene("b")
    local r = { persist:save(a, CASE .. "/a"), persist:save(b, CASE .. "/b") }
    instance_of(a, "copy_of_a", b)
    r[#r + 1] = persist:save(b, CASE .. "/b")
    instance_of(b, "copy_of_b", a)
    r[#r + 1] = persist:save(a, CASE .. "/a")
    return table.concat(r, " ")
  end,
  next = function() return children(CASE .. "/a") .. " " .. children(CASE .. "/b") end,
}

-- The loop closed by a save whose own scene held no instance when the other was instanced.
cases.scenes_instance_each_other_late = {
  first = function()
    local a, b = scene("a"), scene("b")
    local r = { persist:save(a, CASE .. "/a"), persist:save(b, CASE .. "/b") }
    instance_of(b, "copy_of_b", a)
    r[#r + 1] = persist:save(a, CASE .. "/a")
    instance_of(a, "copy_of_a", b)
    r[#r + 1] = persist:save(b, CASE .. "/b")
    return table.concat(r, " ")
  end,
  next = function() return children(CASE .. "/a") .. " " .. children(CASE .. "/b") end,
}

-- An instance of another scene, no loop: saved and read back as before.
cases.scene_instances_another = {
  first = function()
    local a, b = scene("a"), scene("b")
    local r = { persist:save(a, CASE .. "/a") }
    instance_of(a, "copy_of_a", b)
    r[#r + 1] = persist:save(b, CASE .. "/b")
    return table.concat(r, " ")
  end,
  next = function() return children(CASE .. "/b") end,
}

-- Takes the stored object out of the database behind the program's back.
local function remove_stored(id)
  if sql then
    sql:query("DELETE FROM objects WHERE id=?", { id })
  else
    os.remove(vars:translate_path("res://db/" .. id))
  end
end

-- A case of a scene "instanced" instanced in a scene "holder", both saved in the order the names in "order" stand,
-- then the stored "instanced" spoilt by "spoil" (given its id) and "holder" saved again.
local function instance_of_spoilt_scene(instanced, holder, order, spoil)
  return {
    first = function()
      local scenes = { [instanced] = scene(instanced), [holder] = scene(holder) }
      local r = {}
      for i, name in ipairs(order) do
        r[i] = persist:save(scenes[name], CASE .. "/" .. name)
      end
      instance_of(scenes[instanced], "copy_of_" .. instanced, scenes[holder])
      spoil(scenes[instanced]:get_ID())
      r[#r + 1] = persist:save(scenes[holder], CASE .. "/" .. holder)
      return table.concat(r, " ")
    end,
    next = function() return children(CASE .. "/" .. holder) end,
  }
end

-- An instance of a scene that is no longer stored.
cases.instance_of_gone_scene = instance_of_spoilt_scene("a", "b", { "b", "a" }, remove_stored)

-- The same in a variant file, which keeps no file that would not read.
cases.variant_file_instance_of_gone_scene = {
  first = function()
    local a, r = scene("a"), scene("r")
    local saved = persist:save(a, CASE .. "/a")
    instance_of(a, "copy_of_a", r)
    remove_stored(a:get_ID())
    local vf = VariantFile() vf:set("room", r)
    return saved .. " " .. vf:save("res://" .. CASE .. ".var")
  end,
  next = function()
    local f = io.open(vars:translate_path("res://" .. CASE .. ".var"))
    if f then f:close() end
    return tostring(f ~= nil)
  end,
}

class("Quest", Lua__IAPIData)
function Quest:get_type() return "Quest" end

cases.script_record_class = {
  first = function()
    local q = Quest:new() q:tolua__set_instance(q) q:IAPIData__set("title", "Lantern")
    local a = persist:save(q, CASE .. "/quest")
    local player = IAPIData() player:set("name", "Ada") player:set("quest", q)
    local b = persist:save(player, CASE .. "/player")
    local vf = VariantFile() vf:set("quest", q)
    return a .. " " .. b .. " " .. vf:save("res://" .. CASE .. ".var")
  end,
  next = function()
    local player = persist:load(CASE .. "/player")
    return player and player:get("name") or "nil"
  end,
}

cases.new_pair = {
  first = function()
    local quest = IAPIData() quest:set("title", "Lantern")
    local giver = IAPIData() giver:set("name", "Ada")
    quest:set("giver", giver) giver:set("quest", quest)
    -- A variant file holds no ids: the pair is refused there.
    local vf = VariantFile() vf:set("quest", quest)
    local r = vf:save("res://" .. CASE .. ".var") .. " " .. persist:save(quest, CASE .. "/quest")
    quest:set("giver", nil)
    return r
  end,
  next = function()
    local quest = persist:load(CASE .. "/quest")
    if not quest then
      return "nil"
    end
    local giver = quest:get("giver")
    local back = giver and giver:get("quest")
    local text = quest:get("title") .. " " .. (giver and giver:get("name") or "nil") .. " " ..
        (back == quest and "linked" or tostring(back))
    -- Saved back, the stored pair still comes back linked.
    text = text .. " " .. persist:save(quest, CASE .. "/quest")
    giver:set("quest", nil)
    return text
  end,
}

-- A script's record class that the script registers by the name its get_type answers, in every run.
class("Journal", Lua__IAPIData)
function Journal:get_type() return "Journal" end
function Journal:is_type(t) return t == "Journal" or self:IAPIData__is_type(t) end
function Journal:describe() return "journal " .. self:IAPIData__get("title") end
LuaIAPIFactory:get_singleton():register_type("Journal", function(name, params)
  local j = Journal:new() j:tolua__set_instance(j)
  return j
end)

cases.registered_record_class = {
  first = function()
    local stored = Journal:new() stored:tolua__set_instance(stored) stored:IAPIData__set("title", "Lantern")
    local held = Journal:new() held:tolua__set_instance(held) held:IAPIData__set("title", "Mill")
    local r = persist:save(stored, CASE .. "/journal")
    local player = IAPIData() player:set("journal", stored) player:set("notes", held)
    return r .. " " .. persist:save(player, CASE .. "/player")
  end,
  next = function()
    local player = persist:load(CASE .. "/player")
    if not player then
      return "nil"
    end
    return player:get("journal"):describe() .. ", " .. player:get("notes"):describe()
  end,
}

-- A pair whose save runs a getter that saves a new object of its own meanwhile.
class("Busy", Lua__IAPIData)
function Busy:get(path)
  if path == "note" and not self.saved_other then
    self.saved_other = persist:save(IAPIData(), CASE .. "/other")
  end
  return self:IAPIData__get(path)
end

cases.pair_saved_while_another_is = {
  first = function()
    local quest = Busy:new() quest:tolua__set_instance(quest)
    local giver = IAPIData() giver:set("name", "Ada")
    quest:IAPIData__set("giver", giver) quest:IAPIData__set("note", "busy") giver:set("quest", quest)
    local r = persist:save(quest, CASE .. "/quest")
    quest:IAPIData__set("giver", nil)
    return tostring(quest.saved_other) .. " " .. r
  end,
  next = function()
    local quest, other = persist:load(CASE .. "/quest"), persist:load(CASE .. "/other")
    if not quest or not other then
      return tostring(quest) .. " " .. tostring(other)
    end
    local back = quest:get("giver"):get("quest")
    local text = quest:get("note") .. " " .. (back == quest and "linked" or tostring(back))
    quest:get("giver"):set("quest", nil)
    return text
  end,
}

-- A new object that refers to itself.
cases.holds_itself = {
  first = function()
    local o = IAPIData() o:set("name", "loop") o:set("self", o) o:set("list", { o, 1 })
    local r = persist:save(o, CASE .. "/loop")
    o:set("self", nil) o:set("list", nil)
    return r
  end,
  next = function()
    local o = persist:load(CASE .. "/loop")
    if not o then
      return "nil"
    end
    return o:get("name") .. " " .. tostring(o:get("self") == o) .. " " .. tostring(o:get("list"):array_get(0) == o)
  end,
}

cases.scene_saved_before_the_types = {
  first = function() return early end,
  next = function()
    local s = persist:load("scene_saved_before_the_types/s")
    return early .. " " .. (s and s:get("name") or "nil")
  end,
}

-- A map and an item scene, of types the store cannot make, are saved under their own ids and load into objects made
-- beforehand; what holds one, by id or inline, would read it as nil and is refused.
cases.map_under_its_own_id = {
  first = function()
    local map = Quorvel.Map(2, 2, 3, 4, 5)
    local r = { persist:save(map, CASE .. "/map") }
    local holder = IAPIData() holder:set("map", map)
    r[#r + 1] = persist:save(holder, CASE .. "/holder")
    holder:set("map", Quorvel.Map(2, 2, 1, 1, 1))
    r[#r + 1] = persist:save(holder, CASE .. "/holder")
    return table.concat(r, " ")
  end,
  next = function()
    local into = persist:load(CASE .. "/map", Quorvel.Map())
    into = into and tolua.cast(into, "Quorvel::Map")
    local alone = persist:load(CASE .. "/map")
    return (into and (into:get_floor_count() .. "x" .. into:get_floor(0):get_column_count() .. "x" ..
        into:get_floor(0):get_row_count()) or "nil") .. " " .. tostring(alone) .. " " ..
        tostring(persist:load(CASE .. "/holder"))
  end,
}

cases.item_scene_under_its_own_id = {
  first = function()
    local item = Quorvel.MapItemScene() item:set("name", "lamp")
    local bulb = Node() bulb:set("name", "bulb") item:add_child(bulb) bulb:set_owner(item)
    return tostring(persist:save(item, CASE .. "/lamp"))
  end,
  next = function()
    local item = persist:load(CASE .. "/lamp", Quorvel.MapItemScene())
    if not item then
      return "nil"
    end
    item = tolua.cast(item, "SceneNode")
    return item:get("name") .. " " .. item:get_child_by_index(0):get("name")
  end,
}

-- Cuts the last bytes of a stored object's block behind the program's back.
local function damage_stored(id, bytes)
  if sql then
    sql:query("UPDATE objects SET data=substr(data, 1, length(data) - ?) WHERE id=?", { bytes, id })
  else
    local file = vars:translate_path("res://db/" .. id)
    local f = io.open(file, "rb") local whole = f:read("*a") f:close()
    f = io.open(file, "wb") f:write(whole:sub(1, #whole - bytes)) f:close()
  end
end

-- An instance of a stored scene whose block no longer reads whole: refused as for a scene no longer stored.
cases.instance_of_damaged_scene = instance_of_spoilt_scene("statue", "hall", { "statue", "hall" },
  function(id) damage_stored(id, 3) end)

-- Scenes each instancing the one before: the load of one reads the blocks of all before it inside each other, and
-- refuses past its nesting bound, so the save that would pass it is refused.
cases.chain_past_the_load_bound = {
  first = function()
    local before = SceneNode() before:set("name", "level1")
    local answer = persist:save(before, CASE .. "/1")
    local level = 1
    while answer == 0 and level < 129 do
      level = level + 1
      local s = SceneNode() s:set("name", "level" .. level)
      instance_of(before, "copy", s)
      answer = persist:save(s, CASE .. "/" .. level)
      before = s
    end
    -- The levels saved, and the answer of the first refused.
    return (answer == 0 and level or level - 1) .. " " .. answer
  end,
  next = function()
    local last = persist:load(CASE .. "/128")
    local past = persist:load(CASE .. "/129")
    return (last and last:get("name") or "nil") .. " " .. (past and "loaded" or persist:get_load_error())
  end,
}

-- Collision volumes whose measures their creation function refuses: the volume, a room holding one and a variant
-- file holding the room are refused.
local refused_volumes = {
  function() return SphereVolume(0) end, function() return SphereVolume(-1) end,
  function() return SphereVolume(0 / 0) end, function() return PillVolume(1 / 0, 1) end,
  function() return ConvexPolygonVolume(Vector3(0, 0, 0)) end, function() return ConvexPolygonVolume(0, 1, 1) end,
  function() return EllipsoidVolume(Vector3(0 / 0, 1, 1)) end,
}

cases.volumes_their_creation_refuses = {
  first = function()
    local r = {}
    for i, make in ipairs(refused_volumes) do
      local volume = make()
      local room = SceneNode() room:set("name", "room")
      local body = CollisionNode() room:add_child(body) body:set_owner(room) body:set_volume(volume)
      local vf = VariantFile() vf:set("room", room)
      r[i] = persist:save(volume, CASE .. "/volume" .. i) .. "," .. persist:save(room, CASE .. "/room" .. i) .. "," ..
          vf:save("res://" .. CASE .. i .. ".var")
    end
    return table.concat(r, " ")
  end,
  next = function()
    local stored = 0
    for i = 1, #refused_volumes do
      stored = stored + (persist:load(CASE .. "/room" .. i) and 1 or 0) + (persist:load(CASE .. "/volume" .. i) and 1 or 0)
    end
    return tostring(stored)
  end,
}

-- An ellipsoid, of a type the store cannot make, keeps its radius in a creation parameter, which a load into an
-- ellipsoid made beforehand would not read: refused by itself too.
cases.ellipsoid_by_itself = {
  first = function() return tostring(persist:save(EllipsoidVolume(Vector3(2, 3, 4)), CASE .. "/e")) end,
  next = function()
    local e = persist:load(CASE .. "/e", EllipsoidVolume())
    return e and tostring(e:get("radius")) or ("nil " .. persist:get_load_error())
  end,
}

local order = { "scene_instances_itself", "scenes_instance_each_other", "scenes_instance_each_other_late",
  "scene_instances_another", "instance_of_gone_scene",
  "variant_file_instance_of_gone_scene", "script_record_class",
  "registered_record_class", "new_pair", "pair_saved_while_another_is", "holds_itself",
  "scene_saved_before_the_types", "map_under_its_own_id", "item_scene_under_its_own_id", "instance_of_damaged_scene",
  "chain_past_the_load_bound", "volumes_their_creation_refuses", "ellipsoid_by_itself" }
for _, name in ipairs(order) do
  CASE = name
  print(name .. ": " .. cases[name][RUN]())
end
