-- The script of ScriptEditing.AKeyBindingFieldReportsItsCapture.
k = GUI.LineInput()
receiver = {}
function receiver:bound(name, code) got = name .. '=' .. code end
k.text_enter_signal:connect(receiver, 'bound')
