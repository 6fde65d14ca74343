-- The script of ScriptGui.ThePainterDrawsAndMeasuresForScripts.
painter:draw_fill_rect(GUI.Point(2, 3), GUI.Point(4, 2), GUI.Color(255, 0, 0))
f = painter:create_font(16, 13)
id = painter:create_bitmap(GUI.Point(8, 16))
painter:font_add_char(f, 65, id, GUI.Rect(GUI.Point(0, 0), GUI.Point(7, 16)))
