-- The script of ScriptFileDialog.AFileTypedOrDoubleClickedReachesTheScriptsSlot.
got = ''
r = {}
function r:opened(path) got = got .. path .. ';' end
function r:cancelled() got = got .. 'cancel;' end
d = GUI.FileDialog(win)
d.file_activated_signal:connect(r, 'opened')
d.popup_cancel_signal:connect(r, 'cancelled')
d:set_dir(folder)
d:show(GUI.FileDialog.MODE_OPEN)
