-- The script of PlatformApi.AConfigurationOverAScriptFileSavesThroughItsOpenOfThePath: a file access of the script's own, over a table of texts by path.
files = {}
opens = {}
local open_path, open_mode, text, at = nil, nil, nil, 1
local access = {
	open = function(self, p, mode)
		opens[#opens + 1] = p .. ' ' .. mode
		open_path, open_mode, at = p, mode, 1
		text = mode == FileAccess.READ and (files[p] or '') or ''
		return OK
	end,
	close = function(self)
		if open_path and open_mode ~= FileAccess.READ then files[open_path] = text end
		open_path = nil
	end,
	is_open = function(self) return open_path ~= nil end,
	get_error = function(self) return OK end,
	eof_reached = function(self) return at > #text + 1 end,
	get_8 = function(self)
		local b = text:byte(at) or 0
		at = at + 1
		return b
	end,
	store_8 = function(self, b) text = text .. string.char(b) end,
	file_exists = function(self, p) return files[p] ~= nil end,
}
sf = Lua__FileAccess()
sf:tolua__set_instance(access)

local cf = ConfigFile(sf)
cf:set_path(path)
local writer = {}
function writer:write()
	cf:set_section('game')
	cf:add_entry('width', '800', '')
end
cf.write_entry_signal:connect(writer, 'write')
saved = cf:save()

read = {}
local reader = {}
function reader:entry(section, key, value) read[#read + 1] = section .. '/' .. key .. '=' .. value end
cf.read_entry_signal:connect(reader, 'entry')
loaded = cf:load()
