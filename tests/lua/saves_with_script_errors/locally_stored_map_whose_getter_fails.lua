-- A map of the local store whose getter override answers its name; prepare('raise') makes that getter raise, prepare('caught') makes it raise and catch an error there and go on.
raised = 0
file = folder .. '/map_7'
local mode, marker
local m = Quorvel.Lua__Map(2, 2, 1, 4, 4)
m:set_id(7)
m:tolua__set_instance({
	get = function(self, path)
		if path ~= 'name' then
			return m:Map__get(path)
		end
		if mode == 'raise' or mode == 'raise_through_override' then
			raised = raised + 1
			fail(mode, 'the map getter failed')
		elseif mode == 'caught' then
			pcall(error, 'an error the map getter catches')
		else
			handle(mode)
		end
		return marker
	end,
})
local server = Quorvel.MapServer('127.0.0.1', 80)

function prepare(mo)
	mode = mo
	marker = mo == 'healthy' and 'first' or 'second'
end

function save(mo)
	prepare(mo)
	local record = Table_String_Variant_()
	record:set('map', Variant(m))
	record:set('rating', Variant(marker))
	return server:store_local_map(record, file)
end

-- The record's rating, and the name in its map, as the file gives them back.
function stored()
	local back = Quorvel.Map(2, 2, 1, 4, 4)
	server:load_local_map(7, back, file)
	local record = VariantFile()
	record:load(file)
	return tostring(record:get('rating')) .. ' ' .. tostring(back:get('name'))
end
