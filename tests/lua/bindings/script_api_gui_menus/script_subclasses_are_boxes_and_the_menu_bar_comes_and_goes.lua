-- The script of ScriptMenus.ScriptSubclassesAreBoxesAndTheMenuBarComesAndGoes.
sub = GUI.Lua__MenuBox('m') sub:add_item('a') sub:add_separator() sub:clear()
o = GUI.Lua__OptionBox('o') o:add_item('b', 4) o:select(4)
calls = GUI.Button.get_text(o) .. ' ' .. o:get_selected() .. ' ' .. sub:get_type()
bar = GUI.MenuBar() bar:delete() bar = GUI.MenuBar()
