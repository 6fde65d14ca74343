count = 0
obj = Lua__IAPI_Layer()
receiver = { changed = function(self, path) count = count + 1 error('every time') end }
id = obj.property_changed_signal:connect(receiver, receiver.changed)
