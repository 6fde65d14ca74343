-- A spin box belongs to its container: the range it was given stays while the spin box does.
function make()
	w = GUI.Window(PainterRenderer(), nil, GUI.Skin())
	local root = GUI.VBoxContainer()
	w:set_root_frame(root)
	local box = GUI.SpinBox()
	root:add_frame(box)
	range = GUI.Range()
	range:set_max(100)
	box:set_range(range)
	range:set(42)
	w:set_size(GUI.Point(200, 100))
end
kept_names = { 'range' }
function drop()
	range = nil
end
function use()
	w:check_for_updates()
	local box = tolua.cast(w:get_root_frame():first_child():get(), 'GUI::SpinBox')
	result = box:get_range():get() == 42
end
function free()
	w:delete()
	w = nil
end
