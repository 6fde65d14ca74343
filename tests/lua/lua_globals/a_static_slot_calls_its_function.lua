-- The script of GlobalsTest.AStaticSlotCallsItsFunction.
slot = LuaSlot(nil, function(...) note(...) return 'r' end, 'bound')
assert(slot.static and slot('a') == 'r')
empty = LuaSlot(nil, nil) assert(empty() == nil)
