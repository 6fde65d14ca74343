-- A serializer and a deserializer keep their files while they live; all go with the script's handles.
function make()
	out_file = Lua__FileAccess()
	writer = Serializer_File(out_file)
	in_file = Lua__FileAccess()
	-- (an empty file: the reader asks its length as it is made)
	in_file:tolua__set_instance({ get_len = function() return 0 end, get_pos = function() return 0 end,
		eof_reached = function() return true end })
	reader = Deserializer_File(in_file)
end
kept_names = { 'out_file', 'in_file' }
function drop()
	out_file, writer, in_file, reader = nil, nil, nil, nil
end
