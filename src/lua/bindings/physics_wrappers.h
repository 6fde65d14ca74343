// The broad phase's and the world's script functions written by hand: registration that keeps bodies alive while they are held, and the volume query into room of its own, answered as a table.
#ifndef PHYSICS_WRAPPERS_H
#define PHYSICS_WRAPPERS_H

#include <lua.hpp>

// BroadPhase:register_body(body): the broad phase keeps the body, so a script
// cannot delete it, nor can it be collected, while the broad phase holds it.
// BroadPhase:remove_body(body): lets it go again.
#define TOLUA_DISABLE_tolua_kestrin_BroadPhase_register_body00
#define TOLUA_DISABLE_tolua_kestrin_BroadPhase_remove_body00
int tolua_kestrin_BroadPhase_register_body00(lua_State *L);
int tolua_kestrin_BroadPhase_remove_body00(lua_State *L);

// BroadPhase:intersect_volume_and_fetch_contacts(volume, transform, motion, max [, mask])
// -> count, contacts: at most max contacts (0 … MAX_SCRIPT_CONTACTS, a whole
// number; anything else is the argument error), each a table { dir = Vector3,
// against = body }. What an override answers beyond the room is dropped.
#define TOLUA_DISABLE_tolua_kestrin_BroadPhase_intersect_volume_and_fetch_contacts00
int tolua_kestrin_BroadPhase_intersect_volume_and_fetch_contacts00(lua_State *L);
// Physics:intersect_volume_and_fetch_contacts(volume, transform, motion, max [, mask])
// and a script world's base call: the same form, so that no script hands the
// engine an array of its own with a count it chose.
#define TOLUA_DISABLE_tolua_kestrin_Physics_intersect_volume_and_fetch_contacts00
#define TOLUA_DISABLE_tolua_kestrin_Lua__Physics_Physics__intersect_volume_and_fetch_contacts00
int tolua_kestrin_Physics_intersect_volume_and_fetch_contacts00(lua_State *L);
int tolua_kestrin_Lua__Physics_Physics__intersect_volume_and_fetch_contacts00(lua_State *L);

// Registration step of the physics classes: the bodies a broad phase keeps
// are let go when it is freed, by a script or by its world.
void tolua_kestrin_physics_open(lua_State *L);

namespace physics_wrappers {
enum {
	MAX_SCRIPT_CONTACTS = 1024,
};
}

#endif
