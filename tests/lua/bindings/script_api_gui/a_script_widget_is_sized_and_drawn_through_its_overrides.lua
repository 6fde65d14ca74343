-- The script of ScriptGui.AScriptWidgetIsSizedAndDrawnThroughItsOverrides.
calls = 0
w = GUI.Lua__Widget()
function w:get_minimum_size_internal() return GUI.Point(30, 12) end
function w:draw(pos, size, exposed)
  calls = calls + 1
  self:get_window()
  painter:draw_fill_rect(GUI.Point(0, 0), size, GUI.Color(0, 200, 0))
end
w:tolua__set_instance(w)
