-- The script of AudioProgram.AScriptPlaysASoxToneThatTheDiskDriverWritesAsItIs.
local s = AudioSample()
assert(s:load('res://tone.wav') == OK)
s:play()
local t = os.clock()
while s:is_playing() and os.clock() - t < 30 do end
print('ended', not s:is_playing())
t = os.clock()
while os.clock() - t < 0.5 do end
