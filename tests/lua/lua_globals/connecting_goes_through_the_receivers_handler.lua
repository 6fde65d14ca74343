-- The script of GlobalsTest.ConnectingGoesThroughTheReceiversHandler.
receiver = { _signal_handler = {} }
function receiver._signal_handler:connect_signal(signal, type_name, slot)
  note(type_name, getmetatable(slot) == LuaSlot, slot.instance.p == receiver, slot.bind[1]) return 17 end
assert(global_connect_signal(Variant, receiver, 'm', 'extra') == 17)
