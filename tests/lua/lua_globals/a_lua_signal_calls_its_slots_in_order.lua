-- The script of GlobalsTest.ALuaSignalCallsItsSlotsInOrder.
sig = LuaSignal()
a = {} function a:hit(x) note('a', x) end
sig:connect(a, 'hit')
sig:connect(nil, function(x, y) note('f', x, y) end, 'bound')
sig(1) sig:emit(2)
