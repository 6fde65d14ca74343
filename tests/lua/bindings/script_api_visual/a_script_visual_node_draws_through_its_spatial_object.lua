-- The script of ScriptVisual.AScriptVisualNodeDrawsThroughItsSpatialObject.
v = Lua__VisualNode()
v:tolua__set_instance({ draw = function(self, data) note('draw ' .. tolua.type(data)) end })
v:set_name('shown')
