-- A settings file whose write slot drops an object whose predelete override raises, and collects it: the collection's error belongs to no save.
file = folder .. '/settings.cfg'
local cfg = ConfigFile(FileAccess:create())
cfg:set_path(file)
local writer = {}
function writer:write()
	local o = Lua__IAPIData()
	o:tolua__set_instance({ predelete = function() error('the predelete override failed', 0) end })
	o = nil
	for i = 1, 4 do
		collectgarbage()
	end
	cfg:add_entry('key', 'written', '')
end
cfg.write_entry_signal:connect(writer, 'write')
answer = cfg:save()
