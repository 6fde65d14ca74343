-- os.exit in an item scene's event slot while a map of many items adds it under its item parent.
local map = Quorvel.Map(2, 2, 2, 16, 16)
local pack = Node()
map:set_item_parent(pack)
for c = 0, 15 do
	local it = Quorvel.Item()
	it.node = Quorvel.MapItemScene()
	map:add_item(0, c, 0, it)
end
local it = Quorvel.Item()
it.node = Quorvel.MapItemScene()
local receiver = {}
function receiver:event(e)
	print('exiting from the item scene event')
	os.exit(3)
end
it.node.event_signal:connect(receiver, 'event')
map:add_item(1, 3, 3, it)
print('the add went on')
