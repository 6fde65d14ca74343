-- The script of ScriptBars.AScrollBarIsMadeAndDrivenFromAScript.
h = GUI.HScrollBar() v = GUI.VScrollBar() b = GUI.ScrollBar(GUI.HORIZONTAL)
r = GUI.Range() r:set_page(10)
v:set_range(r)
got = ''
receiver = {}
function receiver:moved(value) got = got .. value .. ' ' end
r.value_changed_signal:connect(receiver, 'moved')
