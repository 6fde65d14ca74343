-- A slider (a range owner) belongs to its container: the range it moves stays while the slider does.
range_owner_in_a_window(GUI.HSlider, function(slider, range)
	range:set_max(10)
	slider:set_range(range)
end, function()
	return press_at(150, 10)
end)
