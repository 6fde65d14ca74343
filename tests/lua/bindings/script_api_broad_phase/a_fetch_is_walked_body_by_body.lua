-- The script of ScriptBroadPhase.AFetchIsWalkedBodyByBody.
m = Matrix4() m:set_translation(Vector3(1.5, 0, 0))
fetched = bp:intersect_volumes_fetch(q, m)
seen = {}
for i = 1, 5 do
  local o = bp:intersect_volumes_next()
  seen[#seen + 1] = o == a and 'a' or o == b and 'b' or o == c and 'c' or tostring(o)
end
