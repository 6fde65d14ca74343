-- The script of ScriptList.AScriptFillsSortsSelectsAndErases.
l = GUI.List()
l:add_sorted_string('beta') l:add_sorted_string('Alpha') l:add_sorted_string('alpha')
l:add_string('first', 0) l:add_string('last')
l:set_multi_mode(true)
l:select(1) l:select(3)
l:erase(0)
