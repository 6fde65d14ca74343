-- The script of ScriptFileDialog.NamesLeadingOutOfTheFolderNeverReachTheScript.
got = ''
r = {}
function r:opened(path) got = got .. path .. ';' end
d = GUI.FileDialog(win)
d.file_activated_signal:connect(r, 'opened')
d:set_dir(folder)
