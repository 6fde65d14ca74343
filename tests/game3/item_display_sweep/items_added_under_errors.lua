-- The map of ItemAddSweep.AnAddCutShortLeavesNoHalfItem: two items of two visual nodes each, one on the active floor and one two floors above it, each scene's events (its matrix set as it is placed) and every node's property changes heard by a script slot; the materials current, below and above come from the test. round() takes both items out, adds them again in play mode, enters design mode, takes the far one out and adds it back there, and leaves design mode, saying after each step what the map holds and shows; held() says what the map holds now, expected() what its items must show for the editor's state as it stands, and renotify(mode) tells the items of that state in that mode.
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

local function add(item)
	local it = Quorvel.Item()
	it.node = item.scene
	map:add_item(item.floor, item.column, 0, it)
end

local function remove(item)
	map:remove_item(item.floor, item.column, 0)
end

local function material_name(m)
	if m == nil then return '' end
	for _, k in ipairs({ 'current', 'below', 'above' }) do
		if m == _G[k] then return '+' .. k end
	end
	return '+?'
end

local function node_text(visible, material)
	return (visible and 'shown' or 'hidden') .. material
end

-- An item is in the map, its scene the one stored there, placed under the
-- item parent at its cell; or out of the map, its scene under no parent.
local function where(item)
	local in_map = map:has_item(item.floor, item.column, 0)
	local placed = item.scene:get_parent() == parent
	if in_map then
		local stored = map:get_item(item.floor, item.column, 0).node == item.scene
		local p = item.scene:get_position()
		local at = p.x == item.column and p.y == item.floor and p.z == 0
		return (stored and placed and at) and 'in' or 'half in'
	end
	return placed and 'half out' or 'out'
end

-- What the map holds, item by item.
function held()
	local parts = {}
	for _, item in ipairs(items) do
		parts[#parts + 1] = item.name .. ' ' .. where(item)
	end
	return table.concat(parts, ', ')
end

-- What every item in the map shows, node by node.
function display()
	local parts = {}
	for _, item in ipairs(items) do
		if map:has_item(item.floor, item.column, 0) then
			local texts = {}
			for i, v in ipairs(item.nodes) do texts[i] = node_text(v:is_visible(), material_name(v:get_extra_material())) end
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
			local text = node_text(true, '')
			if edit.edit_mode then
				local d = item.floor - edit.active_level
				if d == 0 then
					text = node_text(true, '+current')
				elseif d < 0 then
					text = d < -edit.floors_below_count and node_text(false, '') or node_text(true, '+below')
				else
					text = d > edit.floors_above_count and node_text(false, '') or node_text(true, '+above')
				end
			end
			parts[#parts + 1] = item.name .. ' ' .. text .. ' ' .. text
		end
	end
	return table.concat(parts, ', ')
end

function renotify(mode) map:set_edit_mode(mode) end

function round()
	local steps = {}
	local function step(name) steps[#steps + 1] = name .. ': ' .. held() .. '; ' .. display() end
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
