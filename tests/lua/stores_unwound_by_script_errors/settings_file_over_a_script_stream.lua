-- A settings file saved through a script's file access over a table of texts by path, whose open refuses while a file is open, as the disk's does: round(marker) saves five entries with the marker as their values (save_entries, of settings_entries_writer.lua) and answers the save's answer; written() answers what the path holds.
files = {}
local open_path, open_mode, text, at = nil, nil, nil, 1
access = Lua__FileAccess()
access:tolua__set_instance({
	open = function(self, p, mode)
		if open_path then
			return ERR_ALREADY_IN_USE
		end
		open_path, open_mode, at = p, mode, 1
		text = mode == FileAccess.READ and (files[p] or '') or ''
		return OK
	end,
	close = function(self)
		-- (closed first: an error of the storing below leaves it closed)
		local closed = open_path
		open_path = nil
		if closed and open_mode ~= FileAccess.READ then
			files[closed] = text
		end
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
})

settings = ConfigFile(access)
settings:set_path(file)
function round(m)
	return save_entries(5, m)
end

function written()
	return files[file] or ''
end
