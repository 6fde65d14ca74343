-- The script of ScriptViews.HookClassesAnswerWithTheScriptsOverrides.
v = GUI.Lua__TextView('x')
function v:get_type() return 'Note ' .. self:TextView__get_type() end
v:tolua__set_instance(v)
i = GUI.Lua__Icon(3)
function i:get_type() return 'Badge ' .. self:Icon__get_type() end
i:tolua__set_instance(i)
l = GUI.Lua__CustomLabel(GUI.FONT_TOOLTIP, 'tip')
t = GUI.Lua__WindowTop('title')
b = GUI.Lua__WindowButton(GUI.WindowButton.MODE_MIN)
