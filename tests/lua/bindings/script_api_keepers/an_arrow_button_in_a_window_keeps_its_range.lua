-- An arrow button belongs to its container: the range it steps stays while the button does.
range_owner_in_a_window(function()
	return GUI.ArrowButton(GUI.UP)
end, function(arrow, range)
	range:set_max(10)
	arrow:set_range(range)
end, function()
	-- A press steps the range.
	return press_at(5, 5)
end)
