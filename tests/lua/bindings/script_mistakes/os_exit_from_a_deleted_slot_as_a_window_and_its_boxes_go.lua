-- os.exit in a label's deleted_signal slot while a window and the boxes of its root are destroyed: the boxes' lists, the frames' indexes and the window's are all mid-way.
local w = GUI.Window(GUI.Lua__Painter(), nil, GUI.Skin())
local root = GUI.VBoxContainer()
w:set_root_frame(root)
local receiver = {}
function receiver:gone()
	print('exiting from the deleted slot')
	os.exit(3)
end
for b = 1, 20 do
	local box = GUI.HBoxContainer()
	root:add_frame(box)
	for i = 1, 20 do
		local l = GUI.Label('l' .. i)
		box:add_frame(l)
		if b == 10 and i == 10 then
			l.deleted_signal:connect(receiver, 'gone')
		end
	end
end
w:delete()
print('the delete went on')
