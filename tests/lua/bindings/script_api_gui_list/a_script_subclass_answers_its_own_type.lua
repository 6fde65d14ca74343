-- The script of ScriptList.AScriptSubclassAnswersItsOwnType.
s = GUI.Lua__List()
function s:get_type() return 'Sub of ' .. self:List__get_type() end
s:tolua__set_instance(s)
