-- What an item's visual nodes show, as the item display sweeps' maps say it: shown or hidden, and the band material (current, below and above come from the test); shown.node(v) for a node as it stands, shown.expected(floor, edit) for a node of an item on that floor, worked out from the editor's state alone.
shown = {}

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

function shown.node(v)
	return node_text(v:is_visible(), material_name(v:get_extra_material()))
end

function shown.expected(floor, edit)
	if not edit.edit_mode then return node_text(true, '') end
	local d = floor - edit.active_level
	if d == 0 then
		return node_text(true, '+current')
	elseif d < 0 then
		return d < -edit.floors_below_count and node_text(false, '') or node_text(true, '+below')
	end
	return d > edit.floors_above_count and node_text(false, '') or node_text(true, '+above')
end
