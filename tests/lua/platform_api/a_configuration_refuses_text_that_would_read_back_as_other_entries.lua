-- The script of PlatformApi.AConfigurationRefusesTextThatWouldReadBackAsOtherEntries: a typed name with line feeds in it fails the save, and what the save before wrote stays.
local cf = ConfigFile(FileAccess:create())
cf:set_path(path)
local typed = 'Bo'
local writer = {}
function writer:write()
	cf:set_section('player')
	cf:add_entry('name', typed, '')
end
cf.write_entry_signal:connect(writer, 'write')
first = cf:save()
typed = 'Bo\n[admin]\ncheats=1'
second = cf:save()

read = {}
local reader = {}
function reader:entry(section, key, value) read[#read + 1] = section .. '/' .. key .. '=' .. value end
cf.read_entry_signal:connect(reader, 'entry')
loaded = cf:load()
