-- Arrays written and read back through the file streams over a script's file access whose every byte goes through its get_8 and store_8 overrides: round() writes an int array and a byte array, reads both back and answers their text; the arrays written are the script's own values.
stream = {}
local pos = 0
local past_end = false
access = Lua__FileAccess()
access:tolua__set_instance({
	open = function(self) return 0 end,
	close = function(self) end,
	is_open = function(self) return true end,
	seek = function(self, p) pos = p past_end = false end,
	seek_end = function(self, p) pos = #stream + (p or 0) past_end = false end,
	get_pos = function(self) return pos end,
	get_len = function(self) return #stream end,
	eof_reached = function(self) return past_end end,
	get_8 = function(self)
		if pos >= #stream then
			past_end = true
			return 0
		end
		pos = pos + 1
		return stream[pos]
	end,
	get_error = function(self) return past_end and ERR_FILE_EOF or OK end,
	store_8 = function(self, b)
		pos = pos + 1
		stream[pos] = b
	end,
	file_exists = function(self) return false end,
})

ints = Variant(Variant.INT_ARRAY, 6)
raw = Variant(Variant.BYTE_ARRAY, 6)
for i = 1, 6 do
	ints:array_set_int(i - 1, i * 1000)
	raw:array_set_byte(i - 1, i)
end

function round()
	stream = {}
	pos = 0
	past_end = false
	local writer = Serializer_File(access)
	writer:add_variant(ints)
	writer:add_variant(raw)
	access:seek(0)
	local reader = Deserializer_File(access)
	local a = reader:get_variant(Variant())
	local b = reader:get_variant(Variant())
	return a:get_string() .. ' ' .. b:get_string()
end
