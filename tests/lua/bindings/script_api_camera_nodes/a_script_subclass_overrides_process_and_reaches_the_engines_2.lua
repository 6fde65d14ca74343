-- The script of ScriptCameraNodes.AScriptSubclassOverridesProcessAndReachesTheEngines.
f = Lua__CameraFollowNode()
f:tolua__set_instance({ process = function(self, t) log[#log + 1] = 'follow' f:CameraFollowNode__process(t) end })
f:process(0.1)
