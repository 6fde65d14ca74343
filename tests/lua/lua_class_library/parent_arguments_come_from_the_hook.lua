-- The script of ClassLibraryTest.ParentArgumentsComeFromTheHook.
class('A') function A:__init__(...) note('A', ...) end
class('B', 'A') function B:__init__(...) note('B', ...) end
function B:__parent_args__(first, second) return second end
B:new(1, 2)
