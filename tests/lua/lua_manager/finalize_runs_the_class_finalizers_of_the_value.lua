-- The script of LuaTest.FinalizeRunsTheClassFinalizersOfTheValue.
class('Finalized')
function Finalized:__finalize__() finalized = (finalized or 0) + 1 end
probe = Finalized:new()
