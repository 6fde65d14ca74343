-- The script of ScriptLayout.AScriptHearsTheRangeAndUsesItsText.
r = GUI.Range()
calls = ''
receiver = {}
function receiver:value(v) calls = calls .. 'v' .. v .. ' ' end
function receiver:range() calls = calls .. 'r ' end
r.value_changed_signal:connect(receiver, 'value')
r.range_changed_signal:connect(receiver, 'range')
r:config(0, 10, 7.6, 0.5)
r:set_page(4)
