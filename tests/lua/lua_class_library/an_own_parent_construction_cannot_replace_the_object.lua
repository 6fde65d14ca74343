-- The script of ClassLibraryTest.AnOwnParentConstructionCannotReplaceTheObject.
class('A')
function A:__init_parent__(args, cls) note('own parent step', args.n) return {} end
function A:__init__() note('init') end
a = A:new(1, 2)
assert(getmetatable(a) == A)
