-- The script of ScriptTree.ScriptMistakesEndInLuaErrors.
t = GUI.Tree()
root = t:create_item()
a = t:create_item(root)
other = GUI.Tree()
a:set_cell_mode(0, GUI.CELL_MODE_RANGE)
