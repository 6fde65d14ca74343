-- The script of ScriptGui.AScriptContainerPlacesItsChildren.
c = GUI.Lua__Container()
function c:get_minimum_size_internal() return GUI.Point(40, 40) end
function c:resize_internal(size)
  calls = size.x .. ' ' .. tostring(self:first_child():empty())
end
c:tolua__set_instance(c)
