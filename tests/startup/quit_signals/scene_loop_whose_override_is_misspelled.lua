-- A scene loop whose iteration override is misspelled (iteration_usr), so its iteration never returns true: it hears every quit request and never ends.
local main = Main:create()
local loop = Lua__SceneMainLoop()
loop:tolua__set_instance({
	init_user = function(self)
		print("ready")
		io.stdout:flush()
	end,
	iteration_usr = function(self, time)
		return true
	end,
	request_quit_user = function(self)
		print("quit asked")
		io.stdout:flush()
	end,
	finish_user = function(self)
		print("finish ran")
	end,
})
main:set_main_loop(loop)
main:run()
