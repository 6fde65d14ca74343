-- The script of LuaTest.FinalizeWithAFailingFinalizerNeverUnwindsTheCaller.
class('Broken')
function Broken:__finalize__() error('finalizer broke') end
probe = Broken:new()
