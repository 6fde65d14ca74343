-- Three balls on a ground, every body logging the contacts it is told of; at its first chance from the third step on (every body rests from the second), @remover@ takes @removed@ out of the world (through @when@). Leaves in 'result' the contacts logged per receiver and other body, as "receiver>other:before/after" (after: once the removal was made).
local world = Physics()
local bodies, log = {}, {}
local removed_at = nil -- the step of the removal
local step = 0
-- (self in an override is the instance table: the receiver is known by its name)
local function note(receiver, other)
  local key = receiver .. ">" .. tostring(other:get_user_data())
  local entry = log[key] or { 0, 0 }
  if removed_at then entry[2] = entry[2] + 1 else entry[1] = entry[1] + 1 end
  log[key] = entry
end
local function remove_once()
  if not removed_at and step >= 3 then
    removed_at = step
    world:remove_body(bodies["@removed@"])
  end
end
local function logging(class_name, name)
  local instance = {
    notify_contact = function(self, other, point, normal)
      note(name, other)
      if "@when@" == "contact" and name == "@remover@" then remove_once() end
    end,
  }
  if class_name == "Lua__StaticBody" then
    -- (a ground at rest is not processed otherwise)
    instance.can_process = function(self) return true end
    instance.integrate_changes = function(self, dt)
      if "@when@" == "changes" and name == "@remover@" then remove_once() end
      bodies[name]:StaticBody__integrate_changes(dt)
    end
  end
  return instance
end
local ground = Lua__StaticBody(ConvexPolygonVolume(Vector3(0.5, 5, 5)))
local m = Matrix4()
m:set_translation(Vector3(0, -0.5, 0))
ground:teleport(m)
ground:set_user_data("ground")
ground:tolua__set_instance(logging("Lua__StaticBody", "ground"))
bodies.ground = ground
for i, name in ipairs({ "pickup", "ball1", "ball2" }) do
  local ball = Lua__RigidBody(SphereVolume(0.5), 1)
  ball:set_user_data(name)
  ball:tolua__set_instance(logging("Lua__RigidBody", name))
  m = Matrix4()
  m:set_translation(Vector3((i - 2) * 2, 0.49, 0))
  ball:set_transform(m)
  bodies[name] = ball
end
world:register_body(ground)
for _, name in ipairs({ "pickup", "ball1", "ball2" }) do world:register_body(bodies[name]) end
for i = 1, 5 do
  step = i
  world:process(1 / 60)
end
local keys = {}
for key in pairs(log) do keys[#keys + 1] = key end
table.sort(keys)
local parts = {}
for _, key in ipairs(keys) do parts[#parts + 1] = key .. ":" .. log[key][1] .. "/" .. log[key][2] end
result = table.concat(parts, " ") .. " bodies " .. world:get_body_list_count()
for _, name in ipairs({ "pickup", "ball1", "ball2", "ground" }) do bodies[name]:delete() end
world:delete()
