-- A scene loop whose iteration hook fails on every frame, made ready to run: each run ends at its first failing frame, finish runs, and main:run raises the error (the test adds the lines that run it).
local main = Main:create()
local loop = Lua__SceneMainLoop()
local frames = 0
loop:tolua__set_instance({
	iteration_user = function(self, time)
		frames = frames + 1
		local missing = nil
		return missing.field
	end,
	finish_user = function(self)
		print("finish ran after " .. frames .. " frame(s)")
	end,
})
main:set_main_loop(loop)
