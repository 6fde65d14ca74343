-- The map swept by sweep.lua: items added, removed and the map cleared while
-- the item scenes' event slots run, one of which, once a round, adds an item
-- elsewhere and removes another. Every scene is whole (stored at its place
-- and under the item parent) or absent (not stored, at no place, under no
-- parent); what the item parent holds, walked, is what the map's lookups say.

local COLUMNS = 8 -- (six of a row are filled)

scenarios = {}

scenarios["a map's items added, removed and cleared while their scenes' slots run"] = function()
	local map = Quorvel.Map(2, 2, 2, COLUMNS, COLUMNS)
	local pack = Node()
	map:set_item_parent(pack)
	local scenes = {} -- every scene made, by its number
	local heard = { n = 0 }
	local meddling = false
	local r = {}
	function r:hear(e)
		heard.n = heard.n + 1
		if meddling then
			meddling = false
			map:remove_item(0, 1, 0)
			local it = Quorvel.Item()
			it.node = Quorvel.MapItemScene()
			scenes[#scenes + 1] = it.node
			map:add_item(1, 7, 7, it)
		end
	end
	local function place(floor, column, row)
		local it = Quorvel.Item()
		it.node = Quorvel.MapItemScene()
		scenes[#scenes + 1] = it.node
		it.node.event_signal:connect(r, "hear")
		map:add_item(floor, column, row, it)
	end
	for c = 0, COLUMNS - 3 do
		place(0, c, 0)
	end
	local function cell(v)
		return string.format("%d:%d:%d", v.y, v.x, v.z)
	end
	return {
		round = function()
			place(1, 2, 2)
			meddling = true
			place(1, 3, 3)
			meddling = false
			place(0, 5, 0) -- (over an item there)
			map:remove_item(0, 3, 0)
		end,
		walk = function()
			local cells = {}
			for i = 0, pack:get_child_count() - 1 do
				local s = tolua.cast(pack:get_child_by_index(i), "Quorvel::MapItemScene")
				cells[#cells + 1] = cell(s:get_position())
			end
			table.sort(cells)
			return table.concat(cells, ",")
		end,
		lookup = function()
			local cells = {}
			for _, s in ipairs(scenes) do
				local at = s:get_position()
				local stored = at.x >= 0 and map:has_item(at.y, at.x, at.z) and map:get_item(at.y, at.x, at.z).node == s
				local hangs = s:get_parent() == pack
				if stored and hangs then
					cells[#cells + 1] = cell(at)
				else
					assert(not stored and not hangs and at.x == -1 and at.y == -1 and at.z == -1,
							"a scene at " .. cell(at) .. " is " .. (stored and "stored" or "not stored") ..
							" and " .. (hangs and "hangs" or "does not hang") .. " under the item parent")
				end
			end
			table.sort(cells)
			return table.concat(cells, ",")
		end,
		after = function()
			place(1, 0, 0)
			map:remove_item(0, 0, 0)
			map:clear()
			map:set_item_parent(pack)
			place(1, 1, 1)
		end,
		done = function()
			map:clear()
		end,
	}
end
