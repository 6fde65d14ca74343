-- The script of ScriptCameraNodes.AScriptSubclassOverridesProcessAndReachesTheEngines.
log = {}
c = Lua__CameraFPSNode()
c:tolua__set_instance({ process = function(self, t) log[#log + 1] = 'process ' .. t c:CameraFPSNode__process(t) end })
c:rotate(0, 7)
