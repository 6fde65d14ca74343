-- A settings file of one entry whose read slot calls the getter of an object whose override raises, and lets that error pass (run after object_whose_getter_fails.lua).
file = folder .. '/read.cfg'
local f = io.open(file, 'w')
f:write('[game]\nkey=value\n')
f:close()
reader = ConfigFile(FileAccess:create())
reader:set_path(file)
listener = {}
function listener:entry(section, key, value)
	object_whose_override_raises('the read slot failed'):get('volume')
end
reader.read_entry_signal:connect(listener, 'entry')
