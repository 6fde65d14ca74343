-- A theme loader keeps its config file and window, an event translator its window; all go with the script's handles.
function make()
	window = GUI.Window(PainterRenderer(), GUI_Timer(), GUI.Skin())
	-- (a file access of the script's own class, which Lua collects: one that
	-- FileAccess:create() gives is the script's to delete)
	config = ConfigFile(Lua__FileAccess())
	loader = GUI.ThemeLoader(config, window)
	translator = GUI_EventTranslator(window)
end
kept_names = { 'window', 'config' }
function drop()
	window, config, loader, translator = nil, nil, nil, nil
end
