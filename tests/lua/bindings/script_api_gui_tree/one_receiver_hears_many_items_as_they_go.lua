-- The script of ScriptTree.OneReceiverHearsManyItemsAsTheyGo.
t = GUI.Tree()
root = t:create_item()
items = {}
got = ''
receiver = {}
function receiver:changed(c) got = got .. c end
for i = 1, 9 do
	items[i] = t:create_item(root)
	items[i].changed_signal:connect(receiver, 'changed')
end
-- The first, a middle and the last item go, then the rest are heard in order.
items[1]:delete()
items[5]:delete()
items[9]:delete()
for i = 1, 9 do
	if i ~= 1 and i ~= 5 and i ~= 9 then
		items[i]:set_text(0, 'x')
		got = got .. i .. ' '
	end
end
kept = got
got = ''
t:clear()
-- After the clear a new item is heard through the same receiver.
again = t:create_item()
again.changed_signal:connect(receiver, 'changed')
again:set_text(0, 'y')
