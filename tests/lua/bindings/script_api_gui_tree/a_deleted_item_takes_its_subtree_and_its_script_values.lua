-- The script of ScriptTree.ADeletedItemTakesItsSubtreeAndItsScriptValues.
t = GUI.Tree()
root = t:create_item()
a = t:create_item(root)
a1 = t:create_item(a)
a:set_cell_mode(0, GUI.CELL_MODE_RANGE)
r = a:get_range(0)
a:delete()
