-- The script of ScriptVisual.TheScriptSeesVisibilityBoxAndGeometry.
v = Lua__VisualNode()
v:tolua__set_instance({ draw = function(self, data) end })
d = DummyNode() d:add_child(v)
