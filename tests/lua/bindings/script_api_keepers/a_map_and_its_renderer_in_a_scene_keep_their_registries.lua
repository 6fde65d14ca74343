-- A map renderer held by its parent node and the map it holds outlive the script's handles: the registries they were given stay, and go with them.
function make()
	registry = Quorvel.MapData()
	map = Quorvel.Map(2, 2, 1, 2, 2)
	map:set_map_data(registry)
	render_registry = Quorvel.MapData()
	render = Quorvel.MapRender(map, render_registry)
	parent = Node()
	parent:add_child(render)
end
kept_names = { 'registry', 'render_registry' }
function drop()
	registry, map, render_registry, render = nil, nil, nil, nil
end
function use()
	local render = parent:get_child_by_index(0)
	local box = render:get_static_volume()
	local map = render:get_map()
	map:set_map_size(2, 4, 4)
	map:generate_bundles()
	result = box ~= nil
end
function free()
	parent = nil
end
