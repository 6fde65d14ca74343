-- The script of ScriptTextEdit.KeysReachAScriptThroughTheSignal.
t = GUI.TextEdit()
got = 0
receiver = {}
function receiver:changed() got = got + 1 end
t.text_changed_signal:connect(receiver, 'changed')
