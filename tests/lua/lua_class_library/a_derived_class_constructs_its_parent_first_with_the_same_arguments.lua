-- The script of ClassLibraryTest.ADerivedClassConstructsItsParentFirstWithTheSameArguments.
class('A') function A:__init__(...) note('A', ...) end
class('B', 'A') function B:__init__(...) note('B', ...) end
assert(getmetatable(B) == A and getmetatable(A) == class.BaseClass)
assert(B['.classname'] == 'B' and class._global_objects.B == B)
b = B:new(1, 2)
assert(getmetatable(b) == B)
