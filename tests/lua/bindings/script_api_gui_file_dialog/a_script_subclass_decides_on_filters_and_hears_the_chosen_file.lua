-- The script of ScriptFileDialog.AScriptSubclassDecidesOnFiltersAndHearsTheChosenFile.
seen = ''
all = false
d = GUI.Lua__FileDialog(win)
function d:ignore_filter() return all end
function d:file_selected(f) seen = seen .. f .. ';' self:FileDialog__file_selected(f) end
d:tolua__set_instance(d)
d:set_dir(folder)
d:add_filter('Images', '*.png')
d:show(GUI.FileDialog.MODE_OPEN)
