-- The script of ClassLibraryTest.HooksAreNotInheritedFromTheParent.
class('A') function A:__init__() note('A') end
class('B', 'A') -- no __init__ of its own
B:new()
