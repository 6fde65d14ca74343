tb = GUI.TabBox()
a = GUI.Label('first') b = GUI.Label('second') c = GUI.Label('third')
tb:add_frame('A', a) tb:add_frame('B', b) tb:add_frame('C', c)
got = ''
receiver = {}
function receiver:changed(i) got = got .. 'tab ' .. i .. ';' end
tb:get_tabs().tab_changed_signal:connect(receiver, 'changed')
