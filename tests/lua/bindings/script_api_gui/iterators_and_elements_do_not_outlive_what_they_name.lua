-- The script of ScriptGui.IteratorsAndElementsDoNotOutliveWhatTheyName.
c = GUI.Lua__Container()
el = GUI.Container.Element()
function c:get_minimum_size_internal() return GUI.Point(0, 0) end
function c:resize_internal(size) end
function c:create_new_element() return el end
c:tolua__set_instance(c)
