-- The script of ScriptTree.ScriptMistakesEndInLuaErrors.
receiver = {}
function receiver:selected(c) ok, err = pcall(function() a:delete() end) end
a.selected_signal:connect(receiver, 'selected')
a:select(0)
