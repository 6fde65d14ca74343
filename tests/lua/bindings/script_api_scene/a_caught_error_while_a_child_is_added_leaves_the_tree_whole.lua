-- The scene of ScriptScene.ACaughtErrorWhileAChildIsAddedLeavesTheTreeWhole: a script node that answers its own name; round() adds it under root, looks it up, takes it out again and says what it saw.
root = Node()
a = Lua__Node()
a:tolua__set_instance({ get_name = function(self) return 'scripted' end })
function round()
  root:add_child(a)
  local seen = tostring(a:get_parent() == root) .. ' ' .. root:get_child_count() .. ' ' .. tostring(root:get_child('scripted') == a)
  root:remove_child(a)
  return seen .. ' ' .. root:get_child_count()
end
-- What a caught error left: the node out again if it is in (through its parent link only), and whether
-- root's list and the node's link agree.
function settle()
  local parent = a:get_parent()
  if parent then parent:remove_child(a) end
  return root:get_child_count()
end
