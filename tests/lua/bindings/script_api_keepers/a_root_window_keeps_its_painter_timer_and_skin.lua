-- A root window made with new outlives the script's handle: its painter, timer and skin stay, and its root frame with it.
function make()
	painter = PainterRenderer()
	timer = GUI_Timer()
	skin = GUI.Skin()
	w = GUI.Window:new(painter, timer, skin)
	root = GUI.FixedContainer()
	button = GUI.Button('b')
	root:add_frame(button, GUI.Point(10, 10))
	w:set_root_frame(root)
	w:set_size(GUI.Point(320, 240))
end
kept_names = { 'painter', 'timer', 'skin' }
function drop()
	w, painter, timer, skin, root = nil, nil, nil, nil, nil
end
function use()
	local window = button:get_window()
	window:check_for_updates()
	window:mouse_motion(GUI.Point(12, 12), GUI.Point(1, 1), 0)
	window:check_for_updates()
	result = window:get_root_frame() == button:get_parent() and window:get_painter() ~= nil
end
