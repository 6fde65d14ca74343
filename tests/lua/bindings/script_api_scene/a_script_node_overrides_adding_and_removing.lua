-- The script of ScriptScene.AScriptNodeOverridesAddingAndRemoving.
c = { added = 0, removed = 0 }
root = Lua__Node()
root:tolua__set_instance({
  add_child = function(self, n) c.added = c.added + 1 return root:Node__add_child(n) end,
  remove_child = function(self, n) c.removed = c.removed + 1 root:Node__remove_child(n) end,
})
a = Node() b = Node()
root:add_child(a) root:add_child(b) root:remove_child(a)
