-- The script of ScriptSceneLoop.ALoopCannotBeDeletedWhileItRuns.
local loop = SceneMainLoop()
local r, ok, err = {}
function r:frame(t) ok, err = pcall(function() loop:delete() end) end
loop.frame_process_signal:connect(r, 'frame')
loop:iteration(0.01)
print(ok, string.find(err, 'a running or installed main loop cannot be deleted', 1, true) ~= nil)
loop:delete()
print(SceneMainLoop:get_singleton())
