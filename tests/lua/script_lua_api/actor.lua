-- The script class ScriptApiFromLua.AScriptIsLoadedInstancedAndConstructedFromLua loads.
class('Actor')
function Actor:__init__() self.hp = 3 table.insert(calls, 'init') end
function Actor:_get(name) return self[name] end
return Actor
