-- A map whose gameplay script answers one of the map's properties; prepare('raise') makes the script's getter raise, prepare('caught') makes it raise and catch an error there and go on.
raised = 0
file = folder .. '/level.map'
gameplay = {}
local script = io.open(folder .. '/laps.lua', 'w')
script:write([[
class('Laps')
function Laps:__init__() self.laps = 0 end
function Laps:_get(name)
	if name ~= 'laps' then
		return nil
	end
	if gameplay.mode == 'raise' or gameplay.mode == 'raise_through_override' then
		_G.raised = _G.raised + 1
		fail(gameplay.mode, 'the gameplay script failed')
	elseif gameplay.mode == 'caught' then
		pcall(error, 'an error the gameplay script catches')
	else
		handle(gameplay.mode)
	end
	return self.laps
end
function Laps:_set(name, value) if name == 'laps' then self.laps = value end end
function Laps:_get_property_list(list) list:push_back(IAPI.PropertyInfo(Variant.REAL, 'laps')) end
return Laps
]])
script:close()
map = Quorvel.Map(2, 2, 1, 4, 4)
map:set('gameplay_script', 'laps.lua')

function prepare(m)
	gameplay.mode = nil
	map:set('laps', m == 'healthy' and 1 or 2)
	map:set('name', m == 'healthy' and 'first' or 'second')
	gameplay.mode = m
end

function save(m)
	prepare(m)
	return map:serialize_to_file(file)
end

-- The map's name and laps as the file gives them back.
function stored()
	gameplay.mode = nil
	local back = Quorvel.Map(2, 2, 1, 4, 4)
	back:load_from_file(file)
	return tostring(back:get('name')) .. ' ' .. tostring(back:get('laps'))
end
