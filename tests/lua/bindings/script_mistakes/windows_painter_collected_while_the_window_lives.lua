-- The window of issue 68 item 13: its handle goes, the window lives on through its button, and draws with the painter it was given.
local main = Main:create(VideoMode(320, 240, false, false))
local w = GUI.Window:new(PainterRenderer(), GUI_Timer:new(), GUI.Skin:new())
local root = GUI.FixedContainer:new() local button = GUI.Button:new("b")
root:add_frame(button, GUI.Point(10, 10)) w:set_root_frame(root)
w = nil for i = 1, 4 do collectgarbage() end
button:get_window():check_for_updates()
print('went on')
