-- The failing loop run twice under pcall: each run ends at its error, and the script goes on after both.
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
for i = 1, 2 do
	local ok, err = pcall(main.run, main)
	print("run " .. i .. " answered " .. tostring(ok) .. ": " .. tostring(err))
end
print("later " .. Vector3(1, 2, 3).x)
