-- A window made with new is the script's to delete: its painter, timer and skin stay after the script lets go of them, and go when it deletes the window.
function make()
	painter = PainterRenderer()
	timer = GUI_Timer()
	skin = GUI.Skin()
	w = GUI.Window:new(painter, timer, skin)
	w:set_root_frame(GUI.VBoxContainer())
	w:set_size(GUI.Point(160, 120))
end
kept_names = { 'painter', 'timer', 'skin' }
function drop()
	painter, timer, skin = nil, nil, nil
end
function use()
	w:check_for_updates()
	result = w:get_painter() ~= nil
end
-- (false, not nil: the next make's store into the global allocates nothing)
function free()
	w:delete()
	w = false
end
