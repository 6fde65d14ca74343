-- The script of ScriptViews.TheSmallWidgetsKeepWhatScriptsSet.
i = GUI.Icon()
i:set_bitmap(7)
l = GUI.CustomLabel('plain', GUI.Label.ALIGN_CENTER)
l:set_font(4) l:set_skin_font(2)
bb = GUI.BitmapButton(1, 2)
bb:set_normal_bitmap(5) bb:set_pressed_bitmap(6) bb:set_hover_bitmap(7) bb:set_disabled_bitmap(8) bb:set_icon_bitmap(9)
t = GUI.WindowTop()
t:set_text('Title')
