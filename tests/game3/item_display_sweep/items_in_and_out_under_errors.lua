-- The map of ItemOperationSweep: two items of two visual nodes each, one on the active floor and one two floors above it, each scene's events (its matrix set as it is placed), its property changes and every node's property changes heard by a script slot, and a child of the item parent that is no item; the materials current, below and above come from the test. rounds[operation]() runs one round of the operation (adds and removes, clears, clears after the item parent changed) and says after each step what the map holds and shows; held() says what the map holds now, expected() what its items must show for the editor's state as it stands, and renotify(mode) tells the items of that state in that mode.
map = Quorvel.Map(2, 2, 12, 4, 1)
parent = Node()
map:set_item_parent(parent)
map:edit_set_current_floor_material(current)
map:edit_set_floor_materials(below, above)
map:edit_set_floors_visible(1, 1)
map:edit_set_active_level(5)

heard = 0
receiver = {}
function receiver:changed(path) heard = heard + 1 end
function receiver:event(event) heard = heard + 1 end

items = {}
local function make(name, floor, column)
	local scene = Quorvel.MapItemScene()
	scene.event_signal:connect(receiver, 'event')
	scene.property_changed_signal:connect(receiver, 'changed')
	local nodes = {}
	for i = 1, 2 do
		local v = Lua__VisualNode()
		v:tolua__set_instance({ draw = function(self, data) end })
		v.property_changed_signal:connect(receiver, 'changed')
		scene:add_child(v)
		nodes[i] = v
	end
	items[#items + 1] = { name = name, floor = floor, column = column, scene = scene, nodes = nodes }
end
make('on', 5, 0)
make('far', 7, 1)

-- A child of the item parent that no item holds: clearing takes it out too.
other = Node()
other.event_signal:connect(receiver, 'event')
other.property_changed_signal:connect(receiver, 'changed')
-- The item parent that a round changes to.
second_parent = Node()

local function add(item)
	-- The parent it hangs under while it is in the map.
	item.parent = map:get_item_parent()
	local it = Quorvel.Item()
	it.node = item.scene
	map:add_item(item.floor, item.column, 0, it)
end

local function remove(item)
	map:remove_item(item.floor, item.column, 0)
end

-- An item is in the map, its scene the one stored there, of this map and
-- placed at its cell, under the item parent it was added under; or out of the
-- map, its scene under no parent, of no map and at no place.
local function where(item)
	local in_map = map:has_item(item.floor, item.column, 0)
	local p = item.scene:get_position()
	local of_map = item.scene:get_map()
	if in_map then
		local stored = map:get_item(item.floor, item.column, 0).node == item.scene
		local placed = item.scene:get_parent() == item.parent
		local at = p.x == item.column and p.y == item.floor and p.z == 0
		return (stored and placed and of_map == map and at) and 'in' or 'half in'
	end
	local unplaced = p.x == -1 and p.y == -1 and p.z == -1
	return (item.scene:get_parent() == nil and of_map == nil and unplaced) and 'out' or 'half out'
end

-- What the map holds, item by item.
function held()
	local parts = {}
	for _, item in ipairs(items) do
		parts[#parts + 1] = item.name .. ' ' .. where(item)
	end
	return table.concat(parts, ', ')
end

-- Whether the child that is no item hangs under the item parent.
local function other_held()
	return 'other ' .. (other:get_parent() == nil and 'out' or other:get_parent() == map:get_item_parent() and 'in' or 'elsewhere')
end

-- What every item in the map shows, node by node.
function display()
	local parts = {}
	for _, item in ipairs(items) do
		if map:has_item(item.floor, item.column, 0) then
			local texts = {}
			for i, v in ipairs(item.nodes) do texts[i] = shown.node(v) end
			parts[#parts + 1] = item.name .. ' ' .. table.concat(texts, ' ')
		end
	end
	return table.concat(parts, ', ')
end

-- The display the editor's state asks for, worked out from the state alone.
function expected()
	local edit = map:get_edit_data()
	local parts = {}
	for _, item in ipairs(items) do
		if map:has_item(item.floor, item.column, 0) then
			local text = shown.expected(item.floor, edit)
			parts[#parts + 1] = item.name .. ' ' .. text .. ' ' .. text
		end
	end
	return table.concat(parts, ', ')
end

function renotify(mode) map:set_edit_mode(mode) end

rounds = {}

local function step_list()
	local steps = {}
	return steps, function(name, also)
		steps[#steps + 1] = name .. ': ' .. held() .. (also and ', ' .. also() or '') .. '; ' .. display()
	end
end

-- How the clears' rounds end: both items added in design mode, then play mode.
local function added_in_design_then_play(steps, step)
	for _, item in ipairs(items) do add(item) end
	map:set_edit_mode(true)
	step('added in design')
	map:set_edit_mode(false)
	step('play')
	return table.concat(steps, ' | ')
end

-- Both items out, added again in play mode, design mode, the far one out
-- and back, play mode.
function rounds.adds()
	local steps, step = step_list()
	map:set_edit_mode(false)
	for _, item in ipairs(items) do remove(item) end
	step('out')
	for _, item in ipairs(items) do add(item) end
	step('added')
	map:set_edit_mode(true)
	step('design')
	remove(items[2])
	step('far out')
	add(items[2])
	map:set_edit_mode(true)
	step('far back')
	map:set_edit_mode(false)
	step('play')
	return table.concat(steps, ' | ')
end

local function add_other()
	if other:get_parent() == nil then parent:add_child(other) end
end

-- A clear in play mode, both items and the other child added, a clear in
-- design mode, both added again there, play mode.
function rounds.clears()
	local steps, step = step_list()
	map:set_edit_mode(false)
	map:clear()
	step('cleared', other_held)
	for _, item in ipairs(items) do add(item) end
	add_other()
	step('added', other_held)
	map:set_edit_mode(true)
	map:clear()
	step('cleared in design', other_held)
	return added_in_design_then_play(steps, step)
end

-- Both items added under the first parent, the item parent changed to the
-- second, a clear, both added under the second, the parent changed back, a
-- clear in design mode, both added under the first, play mode.
function rounds.clears_after_a_parent_change()
	local steps, step = step_list()
	map:set_edit_mode(false)
	map:set_item_parent(parent)
	map:clear()
	for _, item in ipairs(items) do add(item) end
	step('added')
	map:set_item_parent(second_parent)
	step('parent changed')
	map:clear()
	step('cleared')
	for _, item in ipairs(items) do add(item) end
	step('added under the second')
	map:set_item_parent(parent)
	map:set_edit_mode(true)
	map:clear()
	step('cleared in design')
	return added_in_design_then_play(steps, step)
end

-- The round of the operation that the test sets.
function round() return rounds[operation]() end
