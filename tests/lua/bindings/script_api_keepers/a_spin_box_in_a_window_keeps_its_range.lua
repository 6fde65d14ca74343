-- A spin box belongs to its container: the range it was given stays while the spin box does.
range_owner_in_a_window(GUI.SpinBox, function(box, range)
	range:set_max(100)
	box:set_range(range)
	range:set(42)
end, function()
	local box = tolua.cast(w:get_root_frame():first_child():get(), 'GUI::SpinBox')
	return box:get_range():get() == 42
end)
