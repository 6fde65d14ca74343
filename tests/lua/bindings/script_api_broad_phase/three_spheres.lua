bp = BroadPhase:create()
local function at(x, r)
  local s = StaticBody(SphereVolume(r))
  local t = Matrix4() t:set_translation(Vector3(x, 0, 0))
  s:teleport(t)
  bp:register_body(s)
  return s
end
a = at(0, 1) b = at(3, 1) c = at(10, 0.5)
q = SphereVolume(1)
