-- The writer that both settings-file scenarios save through, run once the scenario has made settings: save_entries(count, marker) saves count entries of section game (key1 = 'marker 1', ...) and answers the save's answer.
local count, marker
writer = {} -- (held: a connection holds its object weakly)
function writer:write()
	settings:set_section('game')
	for i = 1, count do
		settings:add_entry('key' .. i, marker .. ' ' .. i, '')
	end
end
settings.write_entry_signal:connect(writer, 'write')

function save_entries(p_count, p_marker)
	count, marker = p_count, p_marker
	return settings:save()
end
