-- The script of ScriptInstanceTest.DestroyingTheInstanceRunsTheFinalisersOnceMostDerivedFirst.
class('Base') function Base:__finalize__() table.insert(calls, 'Base ' .. type(self)) end
class('Derived', 'Base') function Derived:__finalize__() table.insert(calls, 'Derived ' .. type(self)) end
return Derived
