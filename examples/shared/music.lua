-- The examples' music, kept once in this folder: a chime through the Ogg Vorbis stream, played once, and a small XM song (tools/make_example_music.cpp) looping under it.
local music = {}
music.__index = music

-- This script's folder, from its chunk name: the media lie beside it.
local FOLDER = string.match(debug.getinfo(1, "S").source, "^@?(.*/)") or ""
-- Chunk names leave off "res://"; a relative one lies under it.
if not FOLDER:find("^/") and not FOLDER:find("^%a+://") then FOLDER = "res://" .. FOLDER end

-- Both streams, made and given their files but not started; nil when the
-- program has no Ogg Vorbis or XM stream.
function music.new()
	local persist = IAPI_Persist:get_singleton()
	local chime = persist:instance_type("AudioStreamOGGVorbis")
	local song = persist:instance_type("AudioStreamXM")
	if not chime or not song then
		return nil
	end
	chime:set("file", FOLDER .. "chime.ogg")
	chime:set_loop(false)
	song:set("file", FOLDER .. "music.xm")
	return setmetatable({ chime = chime, song = song }, music)
end

-- Starts both. A scene main loop decodes the Ogg stream each frame only when
-- the loop exists as the stream starts, so under one this is called from the
-- loop's own start.
function music:play()
	self.chime:play()
	-- The XM stream has no script class of its own: it is driven by reflection.
	self.song:call("play")
end

-- Decodes the Ogg stream ahead; once a frame where no scene main loop does it.
function music:poll(seconds)
	self.chime:poll(seconds)
end

return music
