-- The script of ScriptGui.AScriptHearsAContainersSizeSignal.
c = GUI.Lua__Container()
receiver = {} function receiver:sized(size) calls = size.width .. 'x' .. size.height end
c.top_size_adjust_signal:connect(receiver, 'sized')
