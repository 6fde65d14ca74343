-- The script of ScriptRenderer.AScriptSubclassAnswersTheEnginesCalls.
sub = Lua__Renderer()
sub:tolua__set_instance({
  get_name = function(self) return 'Script' end,
  can_render = function(self) return true end,
  render_get_matrix = function(self, mode) local m = Matrix4() m:set_translation(Vector3(mode, 0, 0)) return m end,
  render_set_lights = function(self, lights, count) seen_lights = #lights .. ' ' .. count end,
  render_primitive = function(self, n, v, nrm, third, c, uv)
    seen_points = n .. ' ' .. #v .. ' ' .. v[2].x .. ' ' .. #nrm .. ' ' .. #c .. ' ' .. #uv
  end,
  create_material = function(self) return r:create_material() end,
  get_viewport = function(self) return 5, 6, 7, 8 end,
})
