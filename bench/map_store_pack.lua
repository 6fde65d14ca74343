-- A content pack of two floors whose script loads each floor's stored scene whenever it is asked for it, and counts the asks in the benchmark's table "asks".
class('LoadingPack')
function LoadingPack:_call(name, floor_name)
	if name == 'load_map_data' then
		local data = Quorvel.MapData:get_singleton()
		data:add_content_pack(self)
		for i = 0, 1 do
			local theme = Quorvel.FloorThemeModel()
			theme.content_pack = data:get_content_pack_count() - 1
			theme.floor_index = i
			theme.floor_type = Quorvel.TYPE_BOX
			data:add_floor(theme)
		end
	elseif name == 'get_floor_index' then
		if string.find(floor_name, 'slab$') then return 1 end
		return 0
	end
end
function LoadingPack:_get(name)
	local store = IAPI_Persist:get_singleton()
	if name == 'floors/0/scene' then
		asks.count = asks.count + 1
		return store:load('packs/stone/block')
	end
	if name == 'floors/1/scene' then
		asks.count = asks.count + 1
		return store:load('packs/stone/slab')
	end
end
return LoadingPack
