-- A tree item belongs to its tree: the range of its cell stays while the item does.
function make()
	w = GUI.Window(PainterRenderer(), nil, GUI.Skin())
	local tree = GUI.Tree()
	w:set_root_frame(GUI.VBoxContainer())
	w:get_root_frame():add_frame(tree, 1)
	local item = tree:create_item()
	item:set_cell_mode(0, GUI.CELL_MODE_RANGE)
	range = GUI.Range()
	range:set_max(10)
	range:set(7)
	item:set_range(0, range)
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
