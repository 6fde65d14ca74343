-- The script of GlobalsTest.ConnectingWithoutSignalMethodOrHandlerGivesMinusOne.
receiver = {}
assert(global_connect_signal(nil, receiver, 'm') == -1)
assert(global_connect_signal({}, receiver, nil) == -1)
assert(global_connect_signal({}, receiver, 'm') == -1, 'no handler exists yet')
assert(not pcall(global_connect_signal, {}, nil, 'm'), 'the instance is required')
