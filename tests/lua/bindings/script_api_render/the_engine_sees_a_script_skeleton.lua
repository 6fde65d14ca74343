skeleton = Lua__Skeleton()
skeleton:tolua__set_instance({
  count = 0,
  create = function(self, n) self.count = n end,
  get_bone_count = function(self) return self.count end,
  get_bone_matrix = function(self, i) return @matrix@ end,
})
