-- The script of ScriptFileDialog.SeveralFilesAndADirectoryAreReadBackBySlots.
got = ''
r = {}
function r:several()
  for i = 0, d:get_file_count() - 1 do got = got .. d:get_file(i) .. '=' .. d:get_path(i) .. ';' end
end
function r:picked(dir) got = got .. 'dir ' .. dir end
d = GUI.FileDialog(win)
d.multi_file_activated_signal:connect(r, 'several')
d.dir_selected_signal:connect(r, 'picked')
d:set_dir(folder)
d:show(GUI.FileDialog.MODE_OPEN_MULTI)
