// Engine objects that scripts make: Lua's collector paced by what they cost natively, and slots reclaimed before a creation is refused.
#ifndef OBJECT_SLOTS_H
#define OBJECT_SLOTS_H

#include <stddef.h>

#include <tolua++.h>

#include "os/memory.h"
#include "types/iapi/iobj.h"

// A script-made object lives in one of the object store's slots until Lua
// collects its userdata, but Lua's pacing sees only the userdata: the
// constructors below step the collector by the object's own size, and give
// the collector a chance to free slots before the store refuses an object.

// Before a script's constructor makes a counted object: when the store is
// nearly full, a full collection frees the slots of objects that scripts have
// dropped (a dropped object's slot comes back in the collection that finds
// it dropped). After one that could not make room, none is forced while a
// slot is free, nor at a full store until an object has been made, a slot
// released or the Lua heap grown, or its cost is a tenth of the time since;
// until then a creation the full store refuses only steps the collector.
void tolua_kestrin_room_for_object(lua_State *L);
// Pushes the counted object a constructor has just made, of p_size bytes,
// with its keep-alive reference, and steps the collector by that size (far
// from the store's limit, after a pause that the live objects' size and
// number set once a cycle ends, as Lua's own allocations pace it). Once
// half the store is taken, the object also pays its share of the cycle that
// brings dropped objects' slots back; in the last thousand free slots no
// more: the full collection made when they run low gives back every object
// dropped before it, and the creations until the next one share it.
// When no slot can be had the object is destroyed again, with everything it
// made, and nil is pushed (after the store's report).
void tolua_kestrin_push_made(lua_State *L, IObj *p_object, size_t p_size, const char *p_type);

template <class T>
void tolua_kestrin_push_new(lua_State *L, void *p_object, const char *p_type) {
	tolua_kestrin_push_made(L, static_cast<IObj *>(static_cast<T *>(p_object)), sizeof(T), p_type);
}

// A constructor's object, made after the store has room for it.
#define tolua_kestrin_new_object(L, EXP) (tolua_kestrin_room_for_object(L), memnew(EXP))

#endif
