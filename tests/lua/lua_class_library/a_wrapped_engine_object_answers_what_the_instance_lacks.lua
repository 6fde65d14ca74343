-- The script of ClassLibraryTest.AWrappedEngineObjectAnswersWhatTheInstanceLacks.
class('Wrapper') function Wrapper:own() return 'own' end
w = Wrapper:new()
w:set_c_instance(engine_obj)
assert(rawget(w, '.c_instance') == engine_obj)
assert(Wrapper.__index == class.base__index)
assert(w:own() == 'own')
assert(w.get ~= nil and w.get == engine_obj.get, 'found on the engine object')
assert(w.no_such_member == nil)
