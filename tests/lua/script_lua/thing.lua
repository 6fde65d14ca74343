-- The script class the ScriptLuaTest cases load: it logs its construction.
class('Thing')
function Thing:__init__() self.hp = 10 table.insert(calls, 'init') end
return Thing
