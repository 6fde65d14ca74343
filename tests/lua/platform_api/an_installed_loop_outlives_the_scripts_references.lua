-- The script of PlatformApi.AnInstalledLoopOutlivesTheScriptsReferences.
do
  local loop = Lua__MainLoop()
  loop:tolua__set_instance({ init = function(self) inited = true end })
  app:set_main_loop(loop)
end
