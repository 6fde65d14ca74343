-- The script of GlobalsTest.LoadGuiBuildsNamesAssignsAndInitialises.
root = {}
parent = Fake:new() parent.label = 'parent'
made = load_gui(root, {
  type = { Fake, 'arg1', 'arg2' }, name = 'box', label = 'box',
  init = function(obj, p, r, d) note('init', obj.label, p.label, r == root) end,
  { type = Fake, name = 'child', label = 'c1' },
  { type = Fake, name = 'child', label = 'c2' },
}, parent)
assert(root.box == made and made.args[1] == 'arg1' and made.args[2] == 'arg2')
assert(type(root.child) == 'table' and #root.child == 2 and root.child[1].label == 'c1' and root.child[2].label == 'c2')
