-- The script of AudioProgram.AScriptLoaderJoinsTheRegistryAfterTheWavReader.
local asked = {}
local loader = Lua__AudioFormatLoader()
loader:tolua__set_instance({
  load_sample = function(self, path, file)
    asked[#asked + 1] = path
    if path:sub(-4) == '.snd' then return AudioLoader:load_sample(path:sub(1, -5) .. '.wav') end
    return -1
  end,
})
AudioLoader:add_audio_format_loader(loader)
local s = AudioSample()
print(s:load('res://beep.snd'), s:is_loaded(), s:get('rate (hz)'), s:get('length'))
print(s:load('res://beep.wav'), #asked, asked[1])
print(AudioLoader:load_sample('res://nothing.raw'), #asked)
