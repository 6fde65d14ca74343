class('Door')
function Door:__init__() self.hinge = 'left' self.opened = 0 end
function Door:_get(name) if name == 'hinge' then return self.hinge end if name == 'opened' then return self.opened end end
function Door:_set(name, value) log[#log + 1] = 'set ' .. name if name == 'hinge' then self.hinge = value end end
function Door:_get_property_list(list)
  list:push_back(IAPI.PropertyInfo(Variant.STRING, 'hinge'))
  list:push_back(IAPI.PropertyInfo(Variant.INT, 'opened'))
end
function Door:_get_property_hint(name) if name == 'hinge' then return IAPI.PropertyHint(IAPI.PropertyHint.HINT_ENUM, 'left,right') end end
function Door:_get_method_list(list) list:push_back(IAPI.MethodInfo('open')) end
function Door:_call(name, ...)
  local a, b = ...
  if name == 'scene_event' then log[#log + 1] = 'event ' .. a return end
  if name == 'scene_process' then log[#log + 1] = string.format('process %d %.3f', a, b) return end
  if name == 'open' then self.opened = self.opened + a return 'opened ' .. self.opened end
end
return Door
