-- The window's handle goes while the window lives on: its tooltip waits on the timer it was given, which scripts reach through it.
local main = Main:create(VideoMode(320, 240, false, false))
local w = GUI.Window:new(PainterRenderer:new(), GUI_Timer(), GUI.Skin:new())
local root = GUI.FixedContainer:new() local button = GUI.Button:new("b")
button:set_tooltip('a tip')
root:add_frame(button, GUI.Point(10, 10)) w:set_root_frame(root)
w:set_size(GUI.Point(320, 240))
w = nil for i = 1, 4 do collectgarbage() end
local window = button:get_window()
window:mouse_motion(GUI.Point(15, 15), GUI.Point(1, 1), 0)
window:check_for_updates()
local timer = window:get_timer()
timer:change_timer_interval(0, 50)
print('went on ' .. timer:get_interval(0) .. ' ' .. tostring(timer:get_tick_ms() >= 0))
