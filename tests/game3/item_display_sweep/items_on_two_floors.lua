-- The map of ItemDisplaySweep.ADisplayCutShortByAnErrorIsAppliedWholeByTheNextCall: two items of two visual nodes each, one on the active floor and one two floors above it (out of the band of one floor shown until the level moves up), every node's property changes heard by a script slot; the materials current, below and above come from the test. round() starts in play mode at level 5, enters design mode, moves to level 6 and leaves design mode, saying after each step what every item shows; expected() says what the items must show for the map's editor state as it stands, and renotify(mode) tells the items of that state in that mode.
map = Quorvel.Map(2, 2, 12, 4, 1)
map:set_item_parent(Node())
map:edit_set_current_floor_material(current)
map:edit_set_floor_materials(below, above)
map:edit_set_floors_visible(1, 1)
map:edit_set_active_level(5)

heard = 0
receiver = {}
function receiver:changed(path) heard = heard + 1 end

items = {}
local function place(name, floor, column)
	local scene = Quorvel.MapItemScene()
	local nodes = {}
	for i = 1, 2 do
		local v = Lua__VisualNode()
		v:tolua__set_instance({ draw = function(self, data) end })
		v.property_changed_signal:connect(receiver, 'changed')
		scene:add_child(v)
		nodes[i] = v
	end
	local item = Quorvel.Item()
	item.node = scene
	map:add_item(floor, column, 0, item)
	items[#items + 1] = { name = name, floor = floor, nodes = nodes }
end
place('on', 5, 0)
place('far', 7, 1)

-- What every item shows, node by node.
function display()
	local parts = {}
	for _, item in ipairs(items) do
		local texts = {}
		for i, v in ipairs(item.nodes) do texts[i] = shown.node(v) end
		parts[#parts + 1] = item.name .. ' ' .. table.concat(texts, ' ')
	end
	return table.concat(parts, ', ')
end

-- The display the editor's state asks for, worked out from the state alone.
function expected()
	local edit = map:get_edit_data()
	local parts = {}
	for _, item in ipairs(items) do
		local text = shown.expected(item.floor, edit)
		parts[#parts + 1] = item.name .. ' ' .. text .. ' ' .. text
	end
	return table.concat(parts, ', ')
end

function renotify(mode) map:set_edit_mode(mode) end

function round()
	local steps = {}
	local function step(name) steps[#steps + 1] = name .. ': ' .. display() end
	map:set_edit_mode(false)
	map:edit_set_active_level(5)
	step('play')
	map:set_edit_mode(true)
	step('design')
	map:edit_set_active_level(6)
	step('level 6')
	map:set_edit_mode(false)
	step('play')
	return table.concat(steps, '; ')
end
