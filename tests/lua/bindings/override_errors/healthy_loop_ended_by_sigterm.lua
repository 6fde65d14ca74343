-- A healthy scene loop: the quit request that SIGTERM makes ends it normally.
local main = Main:create()
local loop = Lua__SceneMainLoop()
local quit = false
local ready = false
loop:tolua__set_instance({
	iteration_user = function(self, time)
		if not ready then
			ready = true
			print("ready")
			io.stdout:flush()
		end
		return quit
	end,
	request_quit_user = function(self)
		quit = true
	end,
	finish_user = function(self)
		print("finished")
	end,
})
main:set_main_loop(loop)
main:run()
print("run returned")
