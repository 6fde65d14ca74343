-- The script of ScriptBars.AScriptScrollBarHearsItsRangeThroughTheSignal.
b = GUI.Lua__ScrollBar(GUI.HORIZONTAL)
got = ''
function b:value_changed(value) got = got .. 'method ' end
function b:get_tooltip(pos) return 'bar tip' end
b:tolua__set_instance(b)
r = { on_value = function(self, value) got = got .. 'v' .. value end }
b:get_range().value_changed_signal:connect(r, 'on_value')
b:get_range():set(25)
