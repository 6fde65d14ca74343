-- Plays res://sound.oga once through the Ogg Vorbis stream at the music volume the test gives, under a scene main loop, and runs on a little after it has ended so that its end is written out.
local main = assert(Main:create(VideoMode(64, 48, false, false)))
local server = AudioServer:get_singleton()
server:set_music_volume(@volume@)
print("volume", string.format("%.3g", server:get_music_volume()))
local stream = IAPI_Persist:get_singleton():instance_type("AudioStreamOGGVorbis")
stream:set("file", "res://sound.oga")
stream:set_loop(false)

local LIMIT_SECONDS = 20
local AFTER_END_SECONDS = 0.3
local started = os.time()
local frames, ended_at = 0, nil

local loop = Lua__SceneMainLoop:new()
loop:tolua__set_instance({
	iteration_user = function(self, seconds)
		frames = frames + 1
		-- Started once the loop runs, so that its frames decode the stream.
		if frames == 1 then
			stream:play()
			print("playing", stream:get_status() == AudioStream.PLAY)
		elseif not ended_at and stream:get_status() == AudioStream.STOP then
			ended_at = os.clock()
			print("ended by itself")
		end
		if ended_at and os.clock() - ended_at > AFTER_END_SECONDS then
			return true
		end
		return os.time() - started > LIMIT_SECONDS
	end,
})
main:set_main_loop(loop)
main:run()
