-- The script of ScriptList.SignalsReachScriptMethods.
l = GUI.List()
got = ''
receiver = {}
function receiver:sel(i) got = got .. 's' .. i end
function receiver:act(i) got = got .. 'a' .. i end
function receiver:enter() got = got .. 'e' end
l.selected_signal:connect(receiver, 'sel')
l.activated_signal:connect(receiver, 'act')
l.enter_pressed:connect(receiver, 'enter')
l:add_string('one') l:add_string('two')
