-- The class FactoryTest's cases make: a script class on the engine's script-overridable IAPI (its accessors come after), and the function that makes its objects.
calls = {}
class('Counter', Lua__IAPI)
function Counter:__init__() self.count = 0 self.label = '' end
function Counter:get_type() return 'Counter' end
function make_counter(type_name, params)
  table.insert(calls, type_name .. ' ' .. params:size() .. ' ' .. old_tostring(params:has('start') and params:get('start')))
  local c = Counter:new()
  if params:has('start') then c.count = params:get('start') end
  return c
end
