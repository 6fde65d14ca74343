-- The script of ScriptViews.AScriptSpinBoxHearsItsRangeAndCommitsTypedNumbers.
sb = GUI.Lua__SpinBox()
got = ''
function sb:value_changed(v) got = got .. 'v' .. v .. '=' .. self:get_line_edit():get_text() .. ' ' self:SpinBox__value_changed(v) end
function sb:range_changed() got = got .. 'r ' end
sb:tolua__set_instance(sb)
sb:set_preffix('<') sb:set_suffix('>')
sb:get_range():set_max(50)
sb:get_range():set(20)
