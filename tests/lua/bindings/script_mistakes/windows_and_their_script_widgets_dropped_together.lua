-- Windows whose root holds a script widget, each dropped at once: a window's
-- collector may free its widget in the same collection that finalises the
-- widget's own userdata, whose frame is then gone (or another frame stands
-- at its address). Neither a freed frame nor a new one is touched.
local made = 0
local function make()
	local widget = GUI.Lua__Widget()
	widget:tolua__set_instance({})
	local painter = GUI.Lua__Painter()
	painter:tolua__set_instance(setmetatable({}, { __index = function() return function() return 0 end end }))
	local window = GUI.Window(painter, nil, GUI.Skin())
	local root = GUI.VBoxContainer()
	window:set_root_frame(root)
	root:add_frame(widget)
	made = made + 1
end
for i = 1, 2000 do
	make()
end
print("made " .. made .. ", went on")
