-- A script type whose properties live in the Lua object (its accessors come after); the factory makes it by name.
class('Counter', Lua__IAPI)
function Counter:__init__() self.count = 0 self.label = '' table.insert(calls, 'made') end
function Counter:get_type() return 'Counter' end
function Counter:is_type(t) return t == self:get_type() or t == 'IAPI' or t == 'IObj' end
LuaIAPIFactory:get_singleton():register_type('Counter', function(name, params) return Counter:new() end)
