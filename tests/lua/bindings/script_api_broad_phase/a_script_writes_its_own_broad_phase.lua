-- The script of ScriptBroadPhase.AScriptWritesItsOwnBroadPhase.
hits = {}
n = Lua__BroadPhase()
n:tolua__set_instance({
  register_body = function(self, body) hits[#hits + 1] = 'register' end,
  process = function(self, dt) hits[#hits + 1] = 'process ' .. dt end,
  intersect_volumes_fetch = function(self, volume, transform, mask) return 7 end,
  intersect_volume_and_fetch_contacts = function(self, volume, transform, motion, contacts, ...)
    contacts.dir = Vector3(0, 2, 0)
    contacts.against = b
    return 1000
  end,
})
n:register_body(a)
n:process(0.5)
fetched = n:intersect_volumes_fetch(q, Matrix4())
count, list = n:intersect_volume_and_fetch_contacts(q, Matrix4(), Vector3(), 3)
