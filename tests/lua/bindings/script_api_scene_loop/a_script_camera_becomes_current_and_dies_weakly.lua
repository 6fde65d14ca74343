-- The script of ScriptSceneLoop.AScriptCameraBecomesCurrentAndDiesWeakly.
local loop = SceneMainLoop()
local c = CameraNode()
c:set_as_current()
local p = c:get_projection_matrix()
print(loop:get_current_camera() == c, string.format('%.6f %.6f %g', p:get(0, 0), p:get(1, 1), p:get(2, 3)))
c:delete() c = nil collectgarbage('collect')
print(loop:get_current_camera())
