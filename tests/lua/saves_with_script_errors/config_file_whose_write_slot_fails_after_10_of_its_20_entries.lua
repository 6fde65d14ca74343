-- A settings file of 20 entries that a script's slot writes; prepare('raise') makes the slot raise after 10 of them, prepare('caught') makes it raise and catch an error there and go on.
raised = 0
file = folder .. '/settings.cfg'
local mode, marker
local cfg = ConfigFile(FileAccess:create())
cfg:set_path(file)
local writer = {}
function writer:write()
	cfg:set_section('game')
	for i = 1, 20 do
		if i == 11 and (mode == 'raise' or mode == 'raise_through_override') then
			raised = raised + 1
			fail(mode, 'the write slot failed')
		elseif i == 11 and mode == 'caught' then
			pcall(error, 'an error the slot catches')
		elseif i == 11 then
			handle(mode)
		end
		cfg:add_entry('key' .. i, marker, '')
	end
end
cfg.write_entry_signal:connect(writer, 'write')

function prepare(m)
	mode = m
	marker = m == 'healthy' and 'first' or 'second'
end

function save(m)
	prepare(m)
	return cfg:save()
end

-- The entries the file holds, and the value of the last one.
function stored()
	local reader = ConfigFile(FileAccess:create())
	reader:set_path(file)
	local count, last = 0, nil
	local listener = {}
	function listener:entry(section, key, value)
		count = count + 1
		last = value
	end
	reader.read_entry_signal:connect(listener, 'entry')
	reader:load()
	return count .. ' ' .. tostring(last)
end
