-- The script of PlatformApi.AConfigurationRefusesTextThatWouldReadBackAsOtherEntries: a typed name with line feeds in it, and keys that reading would trim, drop or cut, each fail their save, and what the save before wrote stays.
local cf = ConfigFile(FileAccess:create())
cf:set_path(path)
local key, typed = 'name', 'Bo'
local writer = {}
function writer:write()
	cf:set_section('player')
	cf:add_entry(key, typed, '')
end
cf.write_entry_signal:connect(writer, 'write')
first = cf:save()
answers = {}
for _, entry in ipairs({ { 'name', 'Bo\n[admin]\ncheats=1' }, { ' name', 'Bo' }, { 'name\t', 'Bo' }, { '', 'Bo' },
		{ '   ', 'Bo' }, { 'na;me', 'Bo' } }) do
	key, typed = entry[1], entry[2]
	answers[#answers + 1] = cf:save()
end

read = {}
local reader = {}
function reader:entry(section, key, value) read[#read + 1] = section .. '/' .. key .. '=' .. value end
cf.read_entry_signal:connect(reader, 'entry')
loaded = cf:load()
