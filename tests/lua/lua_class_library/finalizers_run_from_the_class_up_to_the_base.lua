-- The script of ClassLibraryTest.FinalizersRunFromTheClassUpToTheBase.
class('A') function A:__finalize__() note('A') end
class('B', 'A') function B:__finalize__() note('B') end
local base_finalize = class.BaseClass.__finalize__
function class.BaseClass.__finalize__(self) note('Base') base_finalize(self) end
class.finalize(B:new())
class.BaseClass.__finalize__ = base_finalize
