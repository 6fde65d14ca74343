-- The script of ClassLibraryTest.ACollectedObjectSaysItIsGoingBeforeItsFinalizersRun.
-- A lamp of a class derived from a hook class hears a relay's signal; its predelete has the relay
-- say it is going, and its finaliser notes when it runs. Deleted or collected, the lamp hears the
-- relay before its finalisers clear its connections. (The relays are kept here: the collection that
-- frees a lamp would otherwise free a relay that only the lamp holds, in either order.)
relays = {}
class('Lamp', Lua__IAPIData)
Lamp.__parent_args__ = function() end
function Lamp:__init__(name)
	self.name = name
	self.relay = IAPIData()
	relays[#relays + 1] = self.relay
	self.relay.property_changed_signal:connect(self, 'heard')
end
function Lamp:heard(path) note(self.name, 'heard', path) end
function Lamp:predelete() note(self.name, 'predelete') self.relay:call_changed_signal('going') end
function Lamp:__finalize__() note(self.name, 'finalize') end

local deleted = Lamp:new('deleted')
deleted:delete()
local collected = Lamp:new('collected')
collected = nil
collectgarbage()
collectgarbage()
-- Derived again: every class's finaliser after the predelete.
class('Lantern', 'Lamp')
function Lantern:__finalize__() note(self.name, 'lantern finalize') end
local lantern = Lantern:new('lantern')
lantern = nil
collectgarbage()
collectgarbage()
