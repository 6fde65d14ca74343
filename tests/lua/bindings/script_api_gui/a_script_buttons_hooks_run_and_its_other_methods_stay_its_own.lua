-- The script of ScriptGui.AScriptButtonsHooksRunAndItsOtherMethodsStayItsOwn.
calls = ''
b = GUI.Lua__Button('x')
function b:pressed() calls = calls .. 'pressed ' end
function b:draw(pos, size, exposed) calls = calls .. 'draw ' end
function b:mouse_button(pos, button, down, mask) calls = calls .. 'mouse ' end
function b:get_type() typed = self:Button__get_type() return 'Menu Entry' end
b:tolua__set_instance(b)
r = { on_pressed = function() calls = calls .. 'signal ' end }
b.pressed_signal:connect(r, 'on_pressed')
