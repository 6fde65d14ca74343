-- os.exit in a scene loop's iteration override, inside the run: the program
-- ends with the status given while the run's frames are still live.
local main = Main:create()
local loop = Lua__SceneMainLoop()
loop:tolua__set_instance({ iteration_user = function(self, t)
	print('exiting from the iteration override')
	os.exit(3)
end })
main:set_main_loop(loop)
main:run()
print('the run went on')
