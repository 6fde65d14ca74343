-- A content pack of two floors, the stored scenes "packs/stone/block" (0) and "packs/stone/slab" (1); each ask to register counts in the setting "test/asks".
local FLOORS = { "packs/stone/block", "packs/stone/slab" }
class("StonePack")
function StonePack:_call(name, floor_name)
	if name == "load_map_data" then
		local vars = GlobalVars:get_singleton()
		vars:set("test/asks", (tonumber(vars:get("test/asks")) or 0) + 1)
		local data = Quorvel.MapData:get_singleton()
		data:add_content_pack(self)
		for number = 0, #FLOORS - 1 do
			local theme = Quorvel.FloorThemeModel()
			theme.content_pack = data:get_content_pack_count() - 1
			theme.floor_index = number
			theme.floor_type = Quorvel.TYPE_BOX
			data:add_floor(theme)
		end
	elseif name == "get_floor_index" then
		-- "/packs/stone/block" from the SQLite database, "packs/stone/block" from a folder.
		local path = string.gsub(floor_name, "^/", "")
		for number = 0, #FLOORS - 1 do
			if path == FLOORS[number + 1] then
				return number
			end
		end
		return -1
	end
end
function StonePack:_get(name)
	local number = tonumber(string.match(name, "^floors/(%d+)/scene$"))
	local path = number and FLOORS[number + 1]
	if path then
		return IAPI_Persist:get_singleton():load(path)
	end
end
return StonePack
