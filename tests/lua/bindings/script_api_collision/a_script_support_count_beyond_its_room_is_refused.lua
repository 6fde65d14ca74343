-- The script of ScriptCollision.AScriptSupportCountBeyondItsRoomIsRefused.
volume = Lua__Volume()
volume:tolua__set_instance({
  get_volume_type = function(self) return Volume.SPHERE end,
  project_range = function(self, axis, m) return -1, 1 end,
  get_support = function(self, dir, m, first, max) return 1000 end,
})
