-- The script of ScriptPill.TheSeparatorsReadAScriptPill.
volume = Lua__PillVolume(1, 0.5)
count, points = volume:PillVolume__get_support(Vector3(0, -1, 0), Matrix4())
asked = 0
volume:tolua__set_instance({
  get_support = function(self, dir, m, first, max)
    asked = asked + 1
    local p = m:get_translation()
    first.x, first.y, first.z = p.x, p.y - 1, p.z
    return 1
  end,
})
