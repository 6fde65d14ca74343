-- The script of GlobalsTest.AddConnectGivesOnlySignalTypesTheirMethods.
reg = { ['Signal<>'] = {}, ['const Signal<>'] = {}, Other = {}, ['Signal<x>'] = 'not a table' }
add_connect(reg)
assert(rawget(reg['Signal<>'], 'connect') == global_connect_signal)
assert(rawget(reg['Signal<>'], 'disconnect') == global_disconnect_signal)
assert(reg['const Signal<>'].connect == nil and reg.Other.connect == nil)
