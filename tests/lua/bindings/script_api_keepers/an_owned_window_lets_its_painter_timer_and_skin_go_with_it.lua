-- A root window the script owns goes with its handle, and its painter, timer and skin with it.
function make()
	painter = PainterRenderer()
	timer = GUI_Timer()
	skin = GUI.Skin()
	window = GUI.Window(painter, timer, skin)
	local root = GUI.VBoxContainer()
	window:set_root_frame(root)
	root:add_frame(GUI.Button('b'))
end
kept_names = { 'painter', 'timer', 'skin' }
function drop()
	window, painter, timer, skin = nil, nil, nil, nil
end
