-- A script class that answers every one of the six forwarded methods, logging to the global table "calls".
class('Actor')
function Actor:__init__() self.hp = 10 end
function Actor:_get(name) table.insert(calls, 'get ' .. name) if name == 'hp' then return self.hp end end
function Actor:_set(name, value) table.insert(calls, 'set ' .. name) if name == 'hp' then self.hp = value end end
function Actor:_call(name, ...)
  local args = { n = select('#', ...), ... }
  local parts = { name }
  for i = 1, args.n do parts[#parts + 1] = old_tostring(args[i]) end
  table.insert(calls, table.concat(parts, ' '))
  if name == 'add' then return args[1] + args[2], 'ignored' end
  if name == 'whoami' then return type(self) end
end
function Actor:_get_property_list(list) list:push_back(IAPI.PropertyInfo(Variant.REAL, 'hp')) end
function Actor:_get_property_hint(name)
  if name == 'hp' then return IAPI.PropertyHint(IAPI.PropertyHint.HINT_RANGE, '0,100', 5, 'health') end
  if name == 'odd' then return 42 end
end
function Actor:_get_method_list(list) list:push_back(IAPI.MethodInfo('add')) end
function Actor:__finalize__() table.insert(calls, 'finalize Actor') end
return Actor
