-- The script of ScriptChoices.MenuEntriesAreCheckableButtonsDrawnFromTheirOwnEntries.
m = GUI.MenuButton('&Wrap', -1, true) a = GUI.MenuButton() b = GUI.MenuButton(4, false)
m:set_checked(true) a:set_checked(true)
calls = tostring(m:is_checked()) .. ' ' .. tostring(a:is_checked()) .. ' ' .. b:get_icon() .. ' ' .. m:get_text() .. ' ' .. m:get_accelerator()
