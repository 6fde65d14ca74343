-- The script of GlobalsTest.ContainersAddThroughAddFrameOrSetFrame.
assert(rawget(GUI.Container, 'add'))
local add = GUI.Container.add
many = { add_frame = function(self, f, x) note('add_frame', f, x) end }
one = { set_frame = function(self, f) note('set_frame', f) end }
assert(add(many, 'frame', 1) == 'frame')
assert(add(one, 'single') == 'single')
