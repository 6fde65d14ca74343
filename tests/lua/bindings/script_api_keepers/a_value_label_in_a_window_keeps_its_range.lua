-- A value label belongs to its container: the range it shows stays while the label does.
function make()
	w = GUI.Window(PainterRenderer(), nil, GUI.Skin())
	local root = GUI.VBoxContainer()
	w:set_root_frame(root)
	local label = GUI.ValueLabel()
	root:add_frame(label)
	range = GUI.Range()
	range:set_max(10)
	range:set(3)
	label:set_range(range)
	w:set_size(GUI.Point(200, 100))
end
kept_names = { 'range' }
function drop()
	range = nil
end
function use()
	w:check_for_updates()
	result = true
end
function free()
	w:delete()
	w = nil
end
