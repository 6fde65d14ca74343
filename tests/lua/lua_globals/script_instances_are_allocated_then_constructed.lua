-- The script of GlobalsTest.ScriptInstancesAreAllocatedThenConstructed.
class('Scripted') function Scripted:__init__(...) note('constructed', select('#', ...)) end
inst = instance_script(Scripted, nil)
assert(getmetatable(inst) == Scripted)
note('allocated')
construct_script(Scripted, inst)
