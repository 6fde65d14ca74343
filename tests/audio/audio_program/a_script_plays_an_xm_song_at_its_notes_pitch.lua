-- The script of AudioProgram.AScriptPlaysAnXmSongAtItsNotesPitch.
assert(Main:create(VideoMode(64, 64, false, false)))
local song = IAPI_Persist:get_singleton():instance_type('AudioStreamXM')
song:set('file', 'res://song.xm')
print(song:get_type(), song:get('file'))
song:call('play')
local t = os.clock()
while os.clock() - t < 1.5 do end
song:call('stop')
