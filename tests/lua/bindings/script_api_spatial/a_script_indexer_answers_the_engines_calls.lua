-- The script of ScriptSpatial.AScriptIndexerAnswersTheEnginesCalls.
sub = Lua__SpatialIndexer()
sub:tolua__set_instance({
  render = function(self) note('render') end,
  add_global_light = function(self, light) note('global ' .. tolua.type(light)) end,
  set_fog = function(self, mode, density, s, e, index, color, src) note('fog ' .. mode .. ' ' .. color.g) end,
  get_objects_in_segment = function(self, from, to, list) note('segment ' .. to.z) end,
})
