-- The script of ScriptDialogs.AClickOnOKHidesTheMessageBoxAndReachesTheScriptsSlot.
calls = ''
r = {}
function r:on_ok() calls = calls .. 'ok' end
function r:on_cancel() calls = calls .. 'cancel' end
mb = GUI.MessageBox(win)
mb:get_custom_vb():add_frame(GUI.Label('above'), 0)
mb:get_ok_button().pressed_signal:connect(r, 'on_ok')
mb.popup_cancel_signal:connect(r, 'on_cancel')
mb:show('Saved')
