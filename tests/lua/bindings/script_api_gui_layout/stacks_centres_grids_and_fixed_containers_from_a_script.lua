-- The script of ScriptLayout.StacksCentresGridsAndFixedContainersFromAScript.
stack = GUI.StackContainer()
calls = ''
receiver = {} function receiver:raised(i) calls = calls .. i .. ' ' end
stack.child_raised_signal:connect(receiver, 'raised')
a = GUI.Widget() b = GUI.Widget()
stack:add_frame(a) stack:add_frame(b)
stack:raise(1) stack:raise_frame(a) stack:raise_frame(nil)
center = GUI.CenterContainer() center:set_expand_h(true)
grid = GUI.GridContainer() grid:set_separation(1) grid:add_frame(GUI.Widget(), true)
fixed = GUI.FixedContainer() c = GUI.Widget()
fixed:add_frame(c, GUI.Point(3, 4)) fixed:set_child_size(c, GUI.Point(5, 6))
