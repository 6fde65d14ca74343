-- The script of ClassLibraryTest.ARedefinedClassIsTheSameTableForOldInstances.
class('A') old = A:new() first = A
class('A') function A:added() return 'seen' end
assert(A == first) assert(old:added() == 'seen')
