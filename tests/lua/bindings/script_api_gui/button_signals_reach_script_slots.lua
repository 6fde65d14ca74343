-- The script of ScriptGui.ButtonSignalsReachScriptSlots.
calls = ''
b = GUI.Button('Go') b:set_toggle_mode(true)
r = {}
function r:on_pressed() calls = calls .. 'p' end
function r:on_toggled(on) calls = calls .. (on and 'T' or 'F') end
function r:on_hover(inside) calls = calls .. (inside and 'i' or 'o') end
b.pressed_signal:connect(r, 'on_pressed')
b.toggled_signal:connect(r, 'on_toggled')
b.hover_signal:connect(r, 'on_hover')
