-- The sample loader's registry keeps the format loaders given to it for as long as the program runs.
function make()
	loader = Lua__AudioFormatLoader()
	loader:tolua__set_instance({ load_sample = function() reached = true return -1 end })
	AudioLoader:add_audio_format_loader(loader)
end
kept_names = { 'loader' }
function drop()
	loader = nil
end
function use()
	reached = false
	AudioLoader:load_sample('sound.xyz', Lua__FileAccess())
	result = reached
end
