-- The script of ClassLibraryTest.FinalizingAUserdataWithoutAPeerDoesNothing.
local base_finalize = class.BaseClass.__finalize__
function class.BaseClass.__finalize__(self) note('a finalizer ran') end
class.finalize(bare) class.finalize(42)
class.BaseClass.__finalize__ = base_finalize
assert(tolua.getpeer(bare) == nil, 'no peer is made')
