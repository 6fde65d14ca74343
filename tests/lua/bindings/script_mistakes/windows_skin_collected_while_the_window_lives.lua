-- The window's handle goes while the window lives on: it lays out and draws its frames with the skin it was given.
local main = Main:create(VideoMode(320, 240, false, false))
local w = GUI.Window:new(PainterRenderer:new(), GUI_Timer:new(), GUI.Skin())
local root = GUI.VBoxContainer:new() local button = GUI.Button:new("b")
root:add_frame(button) w:set_root_frame(root)
w:set_size(GUI.Point(320, 240))
w = nil for i = 1, 4 do collectgarbage() end
local window = button:get_window()
window:skin_changed()
window:redraw_all()
window:check_for_updates()
local skin = window:get_skin()
skin:set_constant(0, 5)
print('went on ' .. skin:get_constant(0))
