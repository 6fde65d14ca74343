-- Loaded before each keeper's own script: a range owner that belongs to a window's container, given its range after it is in it. The script names the owner's class, how it takes its range and what it does with it (answering whether the range is as it should be).
function range_owner_in_a_window(p_make_owner, p_give_range, p_use)
	function make()
		w = GUI.Window(PainterRenderer(), nil, GUI.Skin())
		local root = GUI.VBoxContainer()
		w:set_root_frame(root)
		local owner = p_make_owner()
		root:add_frame(owner)
		range = GUI.Range()
		p_give_range(owner, range)
		w:set_size(GUI.Point(200, 100))
	end
	kept_names = { 'range' }
	function drop()
		range = nil
	end
	function use()
		w:check_for_updates()
		result = p_use()
	end
	function free()
		w:delete()
		w = nil
	end
end

-- A press at the point, then the window's update.
function press_at(p_x, p_y)
	w:mouse_button(GUI.Point(p_x, p_y), 1, true, 0)
	w:mouse_button(GUI.Point(p_x, p_y), 1, false, 0)
	w:check_for_updates()
	return true
end
