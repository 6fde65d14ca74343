-- A slider (a range owner) belongs to its container: the range it moves stays while the slider does.
function make()
	w = GUI.Window(PainterRenderer(), nil, GUI.Skin())
	local root = GUI.VBoxContainer()
	w:set_root_frame(root)
	local slider = GUI.HSlider()
	root:add_frame(slider)
	range = GUI.Range()
	range:set_max(10)
	slider:set_range(range)
	w:set_size(GUI.Point(200, 100))
end
kept_names = { 'range' }
function drop()
	range = nil
end
function use()
	w:check_for_updates()
	w:mouse_button(GUI.Point(150, 10), 1, true, 0)
	w:mouse_button(GUI.Point(150, 10), 1, false, 0)
	w:check_for_updates()
	result = true
end
function free()
	w:delete()
	w = nil
end
