-- The script of ScriptFileDialog.AHookThatListsAgainOrRaisesEndsSafely.
seen = 0
d = GUI.Lua__FileDialog(win)
function d:file_selected(f) seen = seen + 1 self:update_file_list() end
d:tolua__set_instance(d)
d:set_dir(flat)
