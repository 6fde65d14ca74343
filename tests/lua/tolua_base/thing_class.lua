-- A script class on the engine's hook class: the class library binds each object's script instance to the object's own userdata.
class('Thing', Lua__IAPI)
finalized = 0
function Thing:__parent_args__() end -- the engine class's new takes none
function Thing:__init__(n) self.n = n end
function Thing:__finalize__() finalized = finalized + 1 end
function Thing:get(k) return self[k] end
function Thing:set(k, v) self[k] = v end
function Thing:get_property_list(list) end
