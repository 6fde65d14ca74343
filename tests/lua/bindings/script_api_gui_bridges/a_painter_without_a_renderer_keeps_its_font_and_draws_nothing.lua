-- The script of ScriptGuiBridges.APainterWithoutARendererKeepsItsFontAndDrawsNothing.
p = PainterRenderer()
p:set_screen_size(GUI.Point(640, 480))
p:draw_fill_rect(GUI.Point(0, 0), GUI.Point(10, 10), GUI.Color(255, 0, 0))
p:draw_text(0, GUI.Point(5, 20), 'text')
p:draw_cursor(GUI.Point(3, 3))
