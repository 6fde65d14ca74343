-- The script of ScriptBroadPhase.AFetchIsWalkedBodyByBody.
bp:intersect_volumes_fetch(q, m)
bp:remove_body(a)
seen = {}
for i = 1, 3 do
  local o = bp:intersect_volumes_next()
  seen[#seen + 1] = o == a and 'a' or o == b and 'b' or tostring(o)
end
a:delete()
collectgarbage('collect')
