-- os.exit in a script slot of a scene loop's frame signal, inside the emission.
local loop = SceneMainLoop()
local receiver = {}
function receiver:frame(time)
	print('exiting from the slot')
	os.exit(3)
end
loop.frame_process_signal:connect(receiver, 'frame')
loop:iteration(0.01)
print('the frame went on')
