-- The script of ScriptCollision.TheSphereSeparatorReadsAScriptSphere.
volume = Lua__Volume()
volume:tolua__set_instance({
  get_volume_type = function(self) return Volume.SPHERE end,
  project_range = function(self, axis, m) local c = axis:dot(m:get_translation()) return c - 1, c + 1 end,
  get_support = function(self, dir, m, first, max)
    local p = m:get_translation() + dir * 1
    first.x, first.y, first.z = p.x, p.y, p.z
    return 1
  end,
})
