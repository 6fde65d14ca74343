-- An arrow button belongs to its container: the range it steps stays while the button does.
function make()
	w = GUI.Window(PainterRenderer(), nil, GUI.Skin())
	local root = GUI.VBoxContainer()
	w:set_root_frame(root)
	local arrow = GUI.ArrowButton(GUI.UP)
	root:add_frame(arrow)
	range = GUI.Range()
	range:set_max(10)
	arrow:set_range(range)
	w:set_size(GUI.Point(200, 100))
end
kept_names = { 'range' }
function drop()
	range = nil
end
function use()
	w:check_for_updates()
	-- A press steps the range.
	w:mouse_button(GUI.Point(5, 5), 1, true, 0)
	w:mouse_button(GUI.Point(5, 5), 1, false, 0)
	w:check_for_updates()
	result = true
end
function free()
	w:delete()
	w = nil
end
