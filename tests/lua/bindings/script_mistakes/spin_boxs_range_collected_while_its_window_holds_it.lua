-- The spin box's handle goes while its container holds it: it shows and steps the range it was given.
local w = GUI.Window(PainterRenderer(), nil, GUI.Skin())
local root = GUI.VBoxContainer() w:set_root_frame(root)
local box = GUI.SpinBox() root:add_frame(box)
local range = GUI.Range() range:set_max(100) box:set_range(range) range:set(42)
w:set_size(GUI.Point(200, 100))
box, range = nil, nil for i = 1, 4 do collectgarbage() end
w:check_for_updates()
local shown = tolua.cast(root:first_child():get(), 'GUI::SpinBox')
shown:get_range():set(7)
w:check_for_updates()
print('went on ' .. shown:get_range():get())
