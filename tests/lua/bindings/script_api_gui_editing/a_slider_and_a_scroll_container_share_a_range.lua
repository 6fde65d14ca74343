-- The script of ScriptEditing.ASliderAndAScrollContainerShareARange.
sc = GUI.ScrollContainer()
t = GUI.Widget() t:set_minimum_size(GUI.Point(400, 30))
sc:set_frame(t)
s = GUI.HSlider()
s:set_range(sc:get_h_range())
