-- The loop of SceneLoopUnwoundFrames.AFrameLeftByAnErrorPublishesItsOwnTimesNotTheNextFrames: a script loop in game mode whose frame-process and physics-process slots each take 60 ms of the test's clock in the round's second frame, each followed by a slot of its own, then a post-frame slot and an iteration hook; round() runs three frames and says, as published at the end of each, which of the loop's areas and sections took long.
local PM = PerformanceMetrics
local LONG = 30000 -- microseconds: half the wait, far above a frame without it

loop = Lua__SceneMainLoop()
loop:set_process_flags(Node.MODE_FLAG_GAME)
frame, heard = 0, {}
local function hear(what) heard[#heard + 1] = what .. ' ' .. frame end
loop:tolua__set_instance({ iteration_user = function(self, time) hear('iteration') return false end })

receiver = {}
function receiver:frame(time)
	frame = frame + 1
	if frame == 2 then advance_clock(60000) end
end
function receiver:after_frame(time) hear('frame') end
function receiver:physics(time)
	if frame == 2 then advance_clock(60000) end
end
function receiver:after_physics(time) hear('physics') end
function receiver:post(time) hear('post') end
loop.frame_process_signal:connect(receiver, 'frame')
loop.frame_process_signal:connect(receiver, 'after_frame')
loop.physics_process_signal:connect(receiver, 'physics')
loop.physics_process_signal:connect(receiver, 'after_physics')
loop.post_frame_process_signal:connect(receiver, 'post')

local timed = {
	{ 'frame_process', function() return PM:get_area_frame_time(PM.SECTION_PROCESS, 'frame_process') end },
	{ 'post_process', function() return PM:get_area_frame_time(PM.SECTION_PROCESS, 'post_process') end },
	{ 'all_slices', function() return PM:get_area_frame_time(PM.SECTION_PHYSICS, 'all_slices') end },
	{ 'physics_process', function() return PM:get_area_frame_time(PM.SECTION_PHYSICS, 'physics_process') end },
	{ 'physics', function() return PM:get_area_frame_time(PM.SECTION_PHYSICS, 'physics') end },
	{ 'process section', function() return PM:get_section_frame_time(PM.SECTION_PROCESS) end },
	{ 'physics section', function() return PM:get_section_frame_time(PM.SECTION_PHYSICS) end },
}

function round()
	frame, heard = 0, {}
	local frames = {}
	for f = 1, 3 do
		loop:iteration(1 / 60)
		local long = {}
		for _, t in ipairs(timed) do
			if t[2]() >= LONG then long[#long + 1] = t[1] end
		end
		frames[#frames + 1] = 'frame ' .. f .. ' long: ' .. table.concat(long, ', ')
	end
	return table.concat(frames, '; ')
end
