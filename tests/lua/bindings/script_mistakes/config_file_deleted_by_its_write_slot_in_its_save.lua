-- A configuration file whose write slot deletes it in the middle of its save: the delete is refused.
local cf = ConfigFile(FileAccess:create())
cf:set_path('game.cfg')
local slot = {}
function slot:write() cf:add_entry('k', 'v', '') cf:delete() end
cf.write_entry_signal:connect(slot, 'write')
print('saved ' .. cf:save())
