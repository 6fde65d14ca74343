-- The script of MapGameplayScript.AScriptThatClearsTheMapWhileUnloadingOrStartingEndsNoLoop.
class('Tidy')
function Tidy:__init__() table.insert(calls, 'init') if clear_on_init then self:clear() end end
function Tidy:_call(name) table.insert(calls, name) if name == 'unload' then self:clear() end end
return Tidy
