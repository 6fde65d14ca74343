-- A map's add, remove and clear of items re-entered from script slots: every scene, and a child of each, is heard (its events and its property changes) by one slot, which at the k-th signal heard runs one action (a clear, an add, a remove, a delete of the map, the item parent, the scene or a sibling, a change of the item parent). run(op, action, k) builds the level anew, runs the operation and answers what is wrong with the level after it ("" when every item is whole or absent) and after a clear that follows.

local SIZE = { floors = 2, columns = 4, rows = 4 }
local world

local function item(scene, points)
	local it = Quorvel.Item()
	it.node = scene
	it.points = points
	return it
end

-- A scene named p_name with a child of its own, both heard by the slot.
local function scene(name)
	local s = Quorvel.MapItemScene()
	s:set_name(name)
	local part = Node()
	part:set_name('part')
	s:add_child(part)
	s.event_signal:connect(world.hearer, 'heard')
	s.property_changed_signal:connect(world.hearer, 'heard')
	part.event_signal:connect(world.hearer, 'heard')
	world.known[#world.known + 1] = s
	return s
end

local actions = {
	clear = function() world.map:clear() end,
	add_here = function() world.map:add_item(0, 1, 1, item(world.x, 5)) end,
	add_elsewhere = function() world.map:add_item(1, 0, 0, item(world.x, 5)) end,
	add_again_here = function() world.map:add_item(0, 1, 1, item(world.a, 3)) end,
	add_again_elsewhere = function()
		-- Added while it is being added at 0, 1, 1, it ends at both cells;
		-- removing it from one then leaves the other entry as it is.
		world.twice = true
		world.map:add_item(1, 0, 0, item(world.a, 3))
	end,
	remove_here = function() world.map:remove_item(0, 1, 1) end,
	remove_sibling = function() world.map:remove_item(0, 2, 2) end,
	take_out = function()
		-- (taking a stored item's scene out is the script's own doing)
		world.took_stored = world.map:has_item(0, 1, 1) and world.map:get_item(0, 1, 1).node == world.a
		world.parent:remove_child(world.a)
	end,
	new_parent = function() world.map:set_item_parent(Node()) end,
	delete_scene = function() world.a:delete() end,
	delete_sibling = function() world.b:delete() end,
	delete_parent = function() world.parent:delete() end,
	delete_map = function() world.map:delete() end,
}

local operations = {
	add = function() world.map:add_item(0, 1, 1, item(world.a, 3), { 'process_flags' }, { 0 }) end,
	add_over = function()
		world.map:add_item(0, 1, 1, item(world.a0, 1))
		world.map:add_item(0, 1, 1, item(world.a, 3), { 'process_flags' }, { 0 })
	end,
	remove = function()
		world.map:add_item(0, 1, 1, item(world.a, 3))
		world.map:remove_item(0, 1, 1)
	end,
	clear = function()
		world.map:add_item(0, 1, 1, item(world.a, 3))
		world.map:clear()
	end,
}

-- Whether the handle still names its object.
local function alive(o)
	return o ~= nil and pcall(function() return o:get_name() end)
end

local function stored_at(s, p)
	local map = world.map
	local f, c, r = p.y, p.x, p.z
	return f >= 0 and map:has_item(f, c, r) and map:get_item(f, c, r).node == s
end

-- What is wrong with the level: "" when every stored item is whole (of the
-- map, hanging under a parent, standing at a cell that stores it, its points
-- in the budget), every item scene under the item parent is stored where it
-- stands, and every other scene is absent (under no parent, of no map, at
-- no place).
local function wrong()
	local problems = {}
	local function note(text) problems[#problems + 1] = text end
	local map = world.map
	if not alive(map) then
		return ''
	end
	local points = 0
	-- A scene stored at two cells (a script added it to both) stands at
	-- one, and taking it out of one leaves the other's entry as it is: only
	-- the budget is checked for it.
	local cells = {}
	local function each_item(visit)
		for f = 0, SIZE.floors - 1 do
			for c = 0, SIZE.columns - 1 do
				for r = 0, SIZE.rows - 1 do
					if map:has_item(f, c, r) then
						visit(f .. ',' .. c .. ',' .. r, map:get_item(f, c, r))
					end
				end
			end
		end
	end
	each_item(function(_, it)
		local name = it.node:get_name()
		cells[name] = (cells[name] or 0) + 1
		points = points + it.points
	end)
	each_item(function(at, it)
		local s = it.node
		if cells[s:get_name()] > 1 or (world.twice and s == world.a) then
			return
		end
		at = at .. ' ' .. s:get_name()
		if s:get_map() ~= map then note(at .. ' stored of no map') end
		if s:get_parent() == nil and not (world.took_stored and s == world.a) then
			note(at .. ' stored hanging nowhere')
		end
		if not stored_at(s, s:get_position()) then note(at .. ' stands where it is not stored') end
	end)
	if points ~= map:edit_get_total_used_points() then
		note('budget ' .. map:edit_get_total_used_points() .. ' for ' .. points .. ' points')
	end
	local ip = map:get_item_parent()
	if ip ~= nil then
		for i = 0, ip:get_child_count() - 1 do
			local child = ip:get_child_by_index(i)
			if tolua.type(child) == 'Quorvel::MapItemScene' and (cells[child:get_name()] or 0) < 2 and
					not stored_at(child, child:get_position()) then
				note(child:get_name() .. ' under the item parent, not stored')
			end
		end
	end
	for _, s in ipairs(world.known) do
		if alive(s) and (cells[s:get_name()] or 0) < 2 and not stored_at(s, s:get_position()) then
			local p = s:get_position()
			if s:get_parent() ~= nil or s:get_map() ~= nil or p.x ~= -1 or p.y ~= -1 or p.z ~= -1 then
				note(s:get_name() .. ' half out')
			end
		end
	end
	return table.concat(problems, '; ')
end

-- The signal count that the operation heard, run without an action.
heard_by = {}

function run(op, action, k)
	world = { known = {}, heard = 0 }
	world.hearer = {}
	function world.hearer:heard()
		world.heard = world.heard + 1
		if world.heard == k then
			actions[action]()
		end
	end
	world.map = Quorvel.Map(2, 2, SIZE.floors, SIZE.columns, SIZE.rows)
	world.parent = Node()
	world.map:set_item_parent(world.parent)
	local other = Node()
	other:set_name('other')
	world.parent:add_child(other)
	world.a = scene('A')
	world.a0 = scene('A0')
	world.b = scene('B')
	world.c = scene('C')
	world.x = scene('X')
	-- The siblings are in place before anything is heard.
	local counting = world.hearer.heard
	world.hearer.heard = function() end
	world.map:add_item(0, 2, 2, item(world.b, 2))
	world.map:add_item(1, 3, 3, item(world.c, 4))
	world.hearer.heard = counting
	local ok, err = pcall(operations[op])
	heard_by[op] = world.heard
	world.hearer.heard = function() end
	local after = wrong()
	-- A handle the action deleted raises where the operation uses it next:
	-- the refusal every script gets.
	if not ok and not tostring(err):find('object was deleted', 1, true) then
		after = 'error: ' .. tostring(err) .. (after ~= '' and '; ' .. after or '')
	end
	if alive(world.map) then
		world.map:clear()
		local cleared = wrong()
		if cleared ~= '' then
			after = after .. ' | after a clear: ' .. cleared
		end
	end
	world = nil
	collectgarbage()
	return after
end

operation_names = { 'add', 'add_over', 'remove', 'clear' }
action_names = {}
for name in pairs(actions) do
	action_names[#action_names + 1] = name
end
table.sort(action_names)
