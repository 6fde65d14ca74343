-- The script of ScriptDialogs.AScriptSetsAndReadsAColourAndHearsASliderMove.
calls = ''
r = {}
function r:changed() local c = cp:get_color() calls = calls .. c.r .. ',' .. c.g .. ',' .. c.b .. ',' .. c.a .. ' ' end
cp = GUI.ColorPicker(true)
cp.color_changed_signal:connect(r, 'changed')
cp:set_color(GUI.Color(9, 8, 7, 6))
result = cp:get_alpha()
