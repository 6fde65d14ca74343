-- A value label belongs to its container: the range it shows stays while the label does.
range_owner_in_a_window(GUI.ValueLabel, function(label, range)
	range:set_max(10)
	range:set(3)
	label:set_range(range)
end, function()
	return true
end)
