-- A configuration file whose entry slot deletes it in the middle of its load: the delete is refused.
local f = io.open('game.cfg', 'w') f:write('[a]\nk=v\nl=w\n') f:close()
local cf = ConfigFile(FileAccess:create())
cf:set_path('game.cfg')
local slot = {}
function slot:entry(section, key, value) cf:delete() end
cf.read_entry_signal:connect(slot, 'entry')
print('loaded ' .. cf:load())
