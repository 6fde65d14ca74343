// What the files behind object_life.h share: the names of the life records, the pointer box, the tables of userdata by address and the records of the guarded class events.
#ifndef OBJECT_LIFE_PRIVATE_H
#define OBJECT_LIFE_PRIVATE_H

#include "lua/bindings/object_life.h"

#include <string.h>

// The small readings below run in every type test, reading and push of an
// object: they are inline, so that those paths make no call for them.
namespace object_life_detail {

const char *const LIFE = "kestrin_life"; // userdata -> record (weak keys)
const char *const LIFE_FUNCTIONS = "kestrin_life_functions";

// The pointer box of the userdata at the index, or null when the value is no
// userdata big enough to be one (a light userdata, a newproxy()).
inline void **box_of(lua_State *L, int p_index) {
	if (lua_type(L, p_index) != LUA_TUSERDATA || lua_objlen(L, p_index) < sizeof(void *)) {
		return nullptr;
	}
	return (void **)lua_touserdata(L, p_index);
}

inline int absolute(lua_State *L, int p_index) {
	return (p_index < 0 && p_index > LUA_REGISTRYINDEX) ? lua_gettop(L) + p_index + 1 : p_index;
}

// Pushes the userdata table of the objects whose metatable is at the index.
inline void push_ubox_of_metatable(lua_State *L, int p_index) {
	lua_pushstring(L, "tolua_ubox");
	lua_rawget(L, p_index);
	if (!lua_istable(L, -1)) {
		lua_pop(L, 1);
		lua_pushstring(L, "tolua_ubox");
		lua_rawget(L, LUA_REGISTRYINDEX);
	}
}

// Pushes the record of the value at the index, or nil.
inline void push_record(lua_State *L, int p_index) {
	p_index = absolute(L, p_index);
	lua_getfield(L, LUA_REGISTRYINDEX, LIFE);
	if (!lua_istable(L, -1)) {
		return;
	}
	lua_pushvalue(L, p_index);
	lua_rawget(L, -2);
	lua_remove(L, -2);
}

// True when the value at the index is a metatable tolua++ made for a type
// (the registry names it).
inline bool is_engine_metatable(lua_State *L, int p_index) {
	if (!lua_istable(L, p_index)) {
		return false;
	}
	lua_pushvalue(L, p_index);
	lua_rawget(L, LUA_REGISTRYINDEX);
	bool named = lua_type(L, -1) == LUA_TSTRING;
	lua_pop(L, 1);
	return named;
}

inline bool has_engine_metatable(lua_State *L, int p_index) {
	if (!lua_getmetatable(L, p_index)) {
		return false;
	}
	bool engine = is_engine_metatable(L, -1);
	lua_pop(L, 1);
	return engine;
}

// A type name without its const form's prefix.
inline const char *plain_type(const char *p_type) {
	return strncmp(p_type, "const ", 6) == 0 ? p_type + 6 : p_type;
}

// The life records (object_life.cpp) ------------------------------------------

// Every record a script's use of an object depends on is made whole, or its
// error goes on to the script: a record left half made would leave a
// userdata working into memory that is gone.
//
// Calls the record function p_name with the p_nargs values on top, its
// error raised on in the caller, its p_nresults results left on top: false,
// the values popped, when the state has no records.
bool call_life_raising(lua_State *L, const char *p_name, int p_nargs, int p_nresults = 0);
// The same, for a record that must be made whole whatever error lands in it
// (the views of a freed object, what a keeper holds): protected, and tried
// again while an error stops it (an armed error stops one try). Leaves the
// first error's value (nil for none) and then the p_nresults results (nils
// when no try ran to its end) in place of the arguments; true when one did.
// Raises nothing: the caller raises the error where it may.
bool call_life_done(lua_State *L, const char *p_name, int p_nargs, int p_nresults);

// Records the loan of the new userdata on top (tolua_kestrin_push_lent).
void lend_top(lua_State *L);
// The state of the main thread is closed: its loans still listed name
// nothing that may be written.
void forget_loans_of(lua_State *p_main);

// The pushes (object_push.cpp) -------------------------------------------------

// Pushes the userdata table that holds the userdata at the index: its class's,
// or tolua++'s shared one.
void push_ubox_of(lua_State *L, int p_index);
// The same by raw reads alone, where no error may land: nothing is allocated,
// no metamethod runs and the collector takes no step (nil in a state whose
// life records were never set up).
void push_ubox_of_raw(lua_State *L, int p_index);
// Pushes the userdata tolua++ already has for the object as that class, or nil.
void push_known(lua_State *L, void *p_object, const char *p_type);

// Who made an object (object_made.cpp) ----------------------------------------

// The new userdata on top names an object a script made (as a class that
// p_type is, or derives from or leads to): it is handed to the collector as
// the first one was, and true is answered: it is the script's, so no record
// marks it the engine's. False for any other object.
bool take_as_made(lua_State *L, void *p_object, const char *p_type);
// The object at the address was freed: nothing of it is the script's any more.
void forget_made(const void *p_object);
// The state will run no more: what its script made is forgotten.
void forget_made_of(lua_State *p_main);
// Guards tolua.takeownership and tolua.releaseownership, which hand a made
// object to the collector or take it back (at registration).
void open_made_records(lua_State *L);

// The type tests (object_type_tests.cpp) --------------------------------------

// Raises the gone-object error p_reason for argument p_index ('self' for 1).
[[noreturn]] void raise_gone(lua_State *L, int p_index, const char *p_reason);
// The generated class of the type name (its plain form), or null.
const ToluaKestrinClass *class_named(const char *p_type);
// tolua.cast's guard, and the key its original is kept under.
int guarded_cast(lua_State *L);
extern char original_cast_key;

// The guards of library functions (metatable_guards.cpp) ----------------------

// Calls the original stored under the key with the arguments of this call:
// in this call, as C code, where it is a C function without upvalues (its
// errors then name the function and line the script called it by, as the
// library's own), else through Lua.
int call_original(lua_State *L, char *p_key);
// Replaces p_library.p_name by the guard, keeping the original under the key.
void guard(lua_State *L, const char *p_library, const char *p_name, lua_CFunction p_guard, char *p_key);
// debug.setmetatable's guard, and the key its original is kept under.
int guarded_setmetatable(lua_State *L);
extern char original_setmetatable_key;

// The guarded class events and collectors (metatable_guards.cpp, object_collectors.cpp)

// tolua++'s class events and the classes' collectors read their first argument
// as a pointer box of an engine class, and a collector deletes what it names.
// Every such function in an engine class's metatable is replaced by a guard that
// lets only an engine object through (a table too, for the events: tolua++
// takes a class table or a script instance there), and, for the collector
// event and the collector, only one that Lua is collecting; a collector also
// only one Lua owns, of its class, that the engine does not keep. The
// collector event runs the collector the object's class had at registration,
// whatever a script has put into the metatable since.
// After a collector the userdata names nothing and Lua owns nothing at that
// address: nothing can free the object twice or reach it freed.
//
// The member events, the collector event and the collector run on every member
// access and every collection: their guards are made for the metatable they sit
// in, and its own objects (all that the interpreter and the collector event
// hand them) pass on one comparison. Such a guard carries the original's
// upvalues first, so that the original runs in the guard's own frame, then
// those of GuardUpvalue.
enum GuardKind {
	GUARD_EVENT,
	GUARD_COLLECTION_EVENT, // "__gc": tolua++'s, which calls the object's class's collector
	GUARD_COLLECTOR, // ".collector"
};

// The upvalues of a guard made for one metatable, after the original's.
enum GuardUpvalue {
	UPVALUE_RECORD = 1, // the EventGuard
	UPVALUE_METATABLE,
	UPVALUE_UBOX, // the metatable's table of userdata by address
	UPVALUE_OWNED, // tolua++'s table of the objects Lua owns (address -> metatable)
	UPVALUE_LIFE, // the life records
	UPVALUE_COLLECTORS, // each class's collector at registration (metatable -> its guard)
	GUARD_UPVALUES = UPVALUE_COLLECTORS,
};

struct EventGuard {
	lua_CFunction original;
	int kind;
	bool tolua_event; // the original is tolua++'s collector event
	char name[24]; // the field, for the error
};

// The guard of the collector event or a collector made for one metatable
// (upvalues after the original's p_upvalues: see GuardUpvalue), once its
// guard has found it one of the two.
int guarded_collection(lua_State *L, const EventGuard *p_guard, int p_upvalues);
// Sets up the holders of collections that wait (at registration).
void open_deferred_collections(lua_State *L);
// The state is closing: Lua runs the collector of every userdata left, which
// the tables of userdata by address still list.
void mark_state_closing(lua_State *L);

// What engine objects keep (object_keep.cpp) ----------------------------------

// The main state of L hears of freed objects from now on, on this thread.
void watch_freed_objects(lua_State *L);

} // namespace object_life_detail

#endif
