class('House')
function House:__init__() self.color = 'white' end
function House:_get(name) if name == 'color' then return self.color end end
function House:_set(name, value) if name == 'color' then self.color = value end end
function House:_get_property_list(list) list:push_back(IAPI.PropertyInfo(Variant.STRING, 'color')) end
function House:_call(name) if name == 'describe' then return 'the house is ' .. self.color end end
return House
