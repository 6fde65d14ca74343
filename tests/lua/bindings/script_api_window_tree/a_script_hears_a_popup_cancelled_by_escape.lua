-- The script of ScriptWindow.AScriptHearsAPopupCancelledByEscape.
root = GUI.Window(painter, nil, skin)
root:set_root_frame(make_box(10, 10))
root:set_size(GUI.Point(160, 120))
dialog = GUI.Window(root, GUI.Window.MODE_POPUP)
dialog:set_root_frame(make_box(20, 20))
calls = ''
receiver = {}
function receiver:cancelled() calls = calls .. 'cancel ' end
function receiver:unhandled(u, s, pressed, echo, mask) calls = calls .. 'key ' .. s end
dialog.popup_cancel_signal:connect(receiver, 'cancelled')
dialog.key_unhandled_signal:connect(receiver, 'unhandled')
dialog:show()
root:key(0, 7, true, false, 0)
