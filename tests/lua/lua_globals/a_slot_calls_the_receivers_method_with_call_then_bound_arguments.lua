-- The script of GlobalsTest.ASlotCallsTheReceiversMethodWithCallThenBoundArguments.
receiver = {} function receiver:hit(...) note(self == receiver, ...) return 'result' end
slot = LuaSlot(receiver, 'hit', 5)
assert(slot(1, 2) == 'result')
assert(slot:call(3) == 'result')
