-- The script of ScriptViews.AScriptsCloseButtonHidesItsWindowBeforeTheSlotRuns.
b = GUI.WindowButton()
got = ''
receiver = {}
function receiver:closed() got = got .. 'closed' end
b.pressed_signal:connect(receiver, 'closed')
