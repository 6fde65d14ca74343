-- A scene loop of six frames. At frame 2, the script code named by @where@
-- runs `call`: a call of an abstract operation on a hook object that has no
-- override for it (ConfigApi:save, bound to an empty table), so its error
-- waits for that script code. Each frame and the loop's finish are printed.
local main = Main:create()
local loop = Lua__SceneMainLoop()
local api = Lua__ConfigApi()
api:tolua__set_instance({})
local frames = 0

local function call()
	@call@
end

-- A script object whose type name is an override: the engine calls it from
-- inside the bound call that asks for the name.
local holder = Lua__IAPIData()
holder:tolua__set_instance({
	get_type = function(self)
		call()
		return "Holder"
	end,
})

local where = {}
function where.slot()
	call()
end
function where.override_in_slot()
	print("type " .. holder:get_type())
end
local inner = {}
function inner:changed(name)
	call()
end
local emitter = IAPIData()
emitter.property_changed_signal:connect(inner, "changed")
function where.slot_in_slot()
	emitter:call_changed_signal("x")
end
function where.collection_in_slot()
	local dropped = Lua__IAPIData()
	dropped:tolua__set_instance({ predelete = function(self) call() end })
	dropped = nil
	collectgarbage()
	collectgarbage()
end

local receiver = {}
function receiver:frame(time)
	if frames == 2 and where["@where@"] then
		where["@where@"]()
	end
end
loop.frame_process_signal:connect(receiver, "frame")
loop:tolua__set_instance({
	iteration_user = function(self, time)
		if frames == 2 and "@where@" == "iteration_user" then
			call()
		end
		frames = frames + 1
		print("frame " .. frames)
		return frames >= 6
	end,
	finish_user = function(self)
		print("finish ran after " .. frames .. " frame(s)")
	end,
})
main:set_main_loop(loop)
main:run()
print("after the run")
