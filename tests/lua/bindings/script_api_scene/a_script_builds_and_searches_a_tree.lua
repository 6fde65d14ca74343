-- The script of ScriptScene.AScriptBuildsAndSearchesATree.
root = Node() root:set_name('T')
for i = 1, 3 do local n = Node() n:set_name('crate') root:add_child(n) end
a = root:get_child('crate.0')
b = Node() a:add_child(b)
