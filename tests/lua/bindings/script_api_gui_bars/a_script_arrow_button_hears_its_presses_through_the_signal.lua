-- The script of ScriptBars.AScriptArrowButtonHearsItsPressesThroughTheSignal.
b = GUI.Lua__ArrowButton(GUI.RIGHT)
got = ''
function b:pressed() got = got .. 'method ' end
b:tolua__set_instance(b)
r = { on_pressed = function() got = got .. 'p' end }
b.pressed_signal:connect(r, 'on_pressed')
v = GUI.Lua__UpDown()
