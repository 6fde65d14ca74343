-- The script of ScriptGui.AScriptSkinsExtraDefaultsRunOnSetDefault.
calls = 0
s = GUI.Lua__Skin()
function s:set_default_extra()
  calls = calls + 1
  self:set_constant(GUI.C_LABEL_MARGIN, 11)
end
s:tolua__set_instance(s)
s:set_default()
