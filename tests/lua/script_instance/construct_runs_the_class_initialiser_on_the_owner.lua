-- The script of ScriptInstanceTest.ConstructRunsTheClassInitialiserOnTheOwner.
class('Base') function Base:__init__() table.insert(calls, 'Base ' .. type(self)) end
class('Derived', 'Base') function Derived:__init__() table.insert(calls, 'Derived ' .. type(self)) end
return Derived
