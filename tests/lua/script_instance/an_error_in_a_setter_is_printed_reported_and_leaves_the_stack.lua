-- The script of ScriptInstanceTest.AnErrorInASetterIsPrintedReportedAndLeavesTheStack.
class('Raising')
function Raising:_set(name, value) error('cannot set ' .. name) end
function Raising:_get(name) error('cannot get ' .. name) end
return Raising
