-- The script of ScriptLayout.ScriptSubclassesOfBoxesAndLabelsAreRunByTheEngine.
box = GUI.Lua__VBoxContainer()
function box:stylebox(which) return GUI.StyleBox(4, GUI.Color(1), GUI.Color(2), GUI.Color(3)) end
box:tolua__set_instance(box)
a = GUI.Lua__Label('x')
function a:get_type() return 'Fancy' .. self:Label__get_type() end
a:tolua__set_instance(a)
box:add_frame(a)
