-- The deletions swept by sweep.lua: every delete written by hand, one
-- generated delete of each kind, and the forgetting of a container's child.
function box(x, y, z)
	return Rect3(Vector3(x - 1, y - 1, z - 1), Vector3(2, 2, 2))
end

-- The classes of a container's frames, in order.
local function children_of(container)
	local found = {}
	local it = container:first_child()
	while not it["end"](it) do
		found[#found + 1] = tolua.type(it:get())
		it = container:next_child(it)
	end
	return table.concat(found, ",")
end

-- A frame in a box, deleted through its own handle.
local function frame_in_a_box(make_frame, use)
	return function()
		local b = GUI.VBoxContainer()
		local f = make_frame()
		b:add_frame(f)
		return {
			delete = function() f:delete() end,
			handles = { function() use(f) end },
			there = function() return children_of(b) ~= "" end,
			done = function() b:delete() end,
		}
	end
end

-- An object of the renderer's indexer whose visible callback counts its calls.
local function indexed_object(remove)
	return function()
		local indexer = Renderer:get_singleton():get_spatial_indexer()
		local seen = 0
		local o = indexer:create_spatial_object()
		o:set_visible_callback(function() seen = seen + 1 end)
		o:set_AABB(box(0, 0, -10))
		local function use() o:set_AABB(box(0, 0, -10)) end
		return {
			delete = function() remove(indexer, o) end,
			handles = { use },
			there = function()
				seen = 0
				indexer:render()
				return seen > 0
			end,
			done = function()
				if pcall(use) then
					indexer:remove_spatial_object(o)
				end
			end,
		}
	end
end

scenarios = {
	["tree item"] = function()
		local t = GUI.Tree()
		local root = t:create_item()
		root:set_text(0, "root")
		local item = t:create_item(root)
		item:set_text(0, "item")
		return {
			delete = function() item:delete() end,
			handles = { function() item:get_text(0) end },
			there = function()
				local it = t:get_root_item()
				while it do
					if it:get_text(0) == "item" then
						return true
					end
					it = it:get_next_in_tree()
				end
				return false
			end,
			done = function() t:delete() end,
		}
	end,
	["tree"] = frame_in_a_box(function() return GUI.Tree() end, function(t) t:get_root_item() end),
	["label"] = frame_in_a_box(function() return GUI.Label("hello") end, function(l) l:get_text() end),
	["spatial object"] = indexed_object(function(indexer, o) o:delete() end),
	["spatial object removed"] = indexed_object(function(indexer, o) indexer:remove_spatial_object(o) end),
	["counted object"] = function()
		local free = free_slots()
		local d = IAPIData()
		d:set("x", 1)
		local function use() d:get("x") end
		return {
			delete = function() d:delete() end,
			handles = { use },
			there = function() return free_slots() < free end,
			done = function()
				if pcall(use) then
					d:delete()
				end
			end,
		}
	end,
	["main loop"] = function()
		local alive = watched_loops()
		local loop = make_watched_loop()
		local function use() loop:init() end
		return {
			delete = function() loop:delete() end,
			handles = { use },
			there = function() return watched_loops() > alive end,
			done = function()
				if pcall(use) then
					loop:delete()
				end
			end,
		}
	end,
	["child of a container"] = function()
		local outer = GUI.VBoxContainer()
		local b = GUI.VBoxContainer()
		local child = GUI.Button("child")
		b:add_frame(child)
		outer:add_frame(b)
		return {
			delete = function() b:delete() end,
			handles = { function() child:get_text() end, function() b:get_minimum_size() end },
			there = function() return children_of(outer) ~= "" end,
			done = function() outer:delete() end,
		}
	end,
}
