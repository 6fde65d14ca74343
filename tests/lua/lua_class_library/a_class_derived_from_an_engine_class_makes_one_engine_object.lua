-- The script of ClassLibraryTest.AClassDerivedFromAnEngineClassMakesOneEngineObject.
class('Thing', IAPIData)
function Thing:__init__(x) note(tolua.type(self), x) end
thing = Thing:new(7)
assert(type(thing) == 'userdata')
thing.field = 'in the peer'
assert(tolua.getpeer(thing).field == 'in the peer')
assert(getmetatable(tolua.getpeer(thing)) == Thing)
assert(Thing['.tolua_base'] == IAPIData and getmetatable(Thing) == class.BaseClass)
