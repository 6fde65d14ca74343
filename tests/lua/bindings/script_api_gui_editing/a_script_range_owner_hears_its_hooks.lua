-- The script of ScriptEditing.AScriptRangeOwnerHearsItsHooks.
h = GUI.Lua__RangeOwner()
got = ''
function h:value_changed(v) got = got .. 'v' .. v .. ' ' self:RangeOwner__value_changed(v) end
function h:range_changed() got = got .. 'r ' end
h:tolua__set_instance(h)
h:get_range():set_page(5)
h:get_range():set(40)
