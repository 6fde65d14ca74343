-- os.exit in a child's event slot while a parent of many named children adds it: the parent's tables of names and positions hold it.
local parent = Node()
for i = 1, 200 do
	local c = Node()
	c:set_name('c' .. i)
	parent:add_child(c)
end
local c = Node()
c:set_name('c7')
local receiver = {}
function receiver:event(e)
	print('exiting from the child event')
	os.exit(3)
end
c.event_signal:connect(receiver, 'event')
parent:add_child(c)
print('the add went on')
