-- The script of ScriptChoices.AGroupOfScriptCheckButtonsReportsTheCurrentIndex.
calls = calls .. g:get_current() .. ' ' .. tostring(a:is_checked()) .. ' ' .. tostring(c:is_checked())
g:set_current(-1) calls = calls .. ' ' .. g:get_current()
g:remove(b) g:set_current(1) calls = calls .. ' ' .. tostring(c:is_checked())
b:set_checked(true) calls = calls .. ' ' .. tostring(b:is_checked())
g:clear() calls = calls .. ' ' .. g:get_current()
