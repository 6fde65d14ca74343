-- The script of ClassLibraryTest.InstancesGetASignalHandlerSlotAndTheBaseClearsIt.
class('A') a = A:new()
local cleared = 0
a._signal_handler = { clear_connections = function() cleared = cleared + 1 end }
class.finalize(a)
assert(cleared == 1)
