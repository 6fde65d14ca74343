-- The map's gameplay script the MapGameplayScript cases run: it logs its construction and calls to the global table "calls".
class('Race')
function Race:__init__() table.insert(calls, 'init ' .. self:get_name()) self.laps = 3 end
function Race:_get(name) if name == 'laps' then return self.laps end end
function Race:_set(name, value) if name == 'laps' then self.laps = value end end
function Race:_get_property_list(list) list:push_back(IAPI.PropertyInfo(Variant.REAL, 'laps')) end
function Race:_get_method_list(list) list:push_back(IAPI.MethodInfo('start')) end
function Race:_call(name) table.insert(calls, name .. ' ' .. old_tostring(self.laps)) end
return Race
