-- A settings file of 20 entries over a script's file access, read through two read slots: the first arms the swept error at the first entry of a load when arming is set, the second keeps what it heard. round() loads it and answers the load's answer; write(marker) saves the 20 entries with the marker as their values (save_entries, of settings_entries_writer.lua).
access = FileAccess:create()
settings = ConfigFile(access)
settings:set_path(file)
arming = nil -- the arming function and its count, for the next load only
heard = {}

armer = {} -- (held: a connection holds its object weakly)
function armer:entry(section, key, value)
	if arming then
		local arm, n = arming[1], arming[2]
		arming = nil
		arm(n)
	end
end
settings.read_entry_signal:connect(armer, 'entry')

keeper = {}
function keeper:entry(section, key, value)
	heard[#heard + 1] = section .. '/' .. key .. '=' .. value
end
settings.read_entry_signal:connect(keeper, 'entry')

function write(m)
	return save_entries(20, m)
end

function round()
	heard = {}
	return settings:load()
end
