-- The script of ClassLibraryTest.RunningTheChunkAgainKeepsTheModuleAndItsBaseClass.
assert(class == saved_class and class.BaseClass == saved_base)
assert(returned == class)
assert(class._global_objects.Kept == nil, 'a new table of classes')
class('AfterReload') assert(AfterReload)
