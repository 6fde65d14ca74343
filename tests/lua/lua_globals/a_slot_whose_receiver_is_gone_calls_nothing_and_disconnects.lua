-- The script of GlobalsTest.ASlotWhoseReceiverIsGoneCallsNothingAndDisconnects.
local r = {} function r.hit() note('called') end
slot = LuaSlot(r, 'hit') slot:set_connection_collector('kept')
assert(next(slot.collector) == r)
slot.connection = { disconnect = function() note('disconnected') end }
