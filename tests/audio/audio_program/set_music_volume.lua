-- Sets the music volume the test gives and prints what the server answers;
-- the test puts play_stream_to_its_end.lua behind it in the same main script.
local server = AudioServer:get_singleton()
server:set_music_volume(@volume@)
print("volume", string.format("%.3g", server:get_music_volume()))
