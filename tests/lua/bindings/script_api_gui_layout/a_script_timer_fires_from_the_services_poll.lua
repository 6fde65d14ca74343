-- The script of ScriptLayout.AScriptTimerFiresFromTheServicesPoll.
st = GUI.SignalTimer(win, 25)
calls = 0
receiver = {} function receiver:tick() calls = calls + 1 end
st.timeout_signal:connect(receiver, 'tick')
