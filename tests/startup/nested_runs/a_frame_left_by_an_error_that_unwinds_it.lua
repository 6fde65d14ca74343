-- A scene loop's frame (loop:iteration called by the script, the loop not
-- installed) left by a Lua error that unwinds it: a finaliser that
-- raises, met by the eager collector in the engine's code between the frame's
-- two signals. Where the script's pcall catches the error the frame has
-- ended, so the loop can be deleted.
local main = Main:create()
dofile("slip.lua")

local loop = SceneMainLoop()
local receiver = {}
function receiver:frame(time)
	INSIDE = true
	litter(50, true)
	INSIDE = false
end
function receiver:post(time)
	INSIDE = true
end
loop.frame_process_signal:connect(receiver, "frame")
loop.post_frame_process_signal:connect(receiver, "post")

collectgarbage("setpause", 0)
collectgarbage("setstepmul", 100000)
collectgarbage("collect")
local caught
for frame = 1, 1000 do
	local ok, err = pcall(function() loop:iteration(0.01) end)
	INSIDE = true
	if not ok then
		caught = err
		break
	end
end
collectgarbage("setpause", 200)
collectgarbage("setstepmul", 200)
print("frame left by: " .. tostring(caught))
print("delete: " .. tostring(pcall(function() loop:delete() end)))
