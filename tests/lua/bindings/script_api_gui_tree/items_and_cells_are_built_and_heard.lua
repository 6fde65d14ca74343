-- The script of ScriptTree.ItemsAndCellsAreBuiltAndHeard.
t = GUI.Tree(2)
root = t:create_item()
a = t:create_item(root)
b = t:create_item(root)
got = ''
receiver = {}
function receiver:changed(c) got = got .. 'c' .. c end
function receiver:selected(c) got = got .. 's' .. c end
function receiver:collapsed() got = got .. 'k' end
a.changed_signal:connect(receiver, 'changed')
a.selected_signal:connect(receiver, 'selected')
root.collapsed_signal:connect(receiver, 'collapsed')
a:set_text(1, 'hello')
a:set_cell_mode(0, GUI.CELL_MODE_CHECK)
a:set_checked(0, true)
a:select(1)
root:set_collapsed(true)
