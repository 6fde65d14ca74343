// What keeps a script from reaching freed engine memory through the script API: gone objects, views, objects the engine lends or keeps, objects in use.
#ifndef OBJECT_LIFE_H
#define OBJECT_LIFE_H

#include <type_traits>

#include <tolua++.h>

#include "lua/tolua_base.h"
#include "types/iapi/iref.h"
#include "types/running_operation.h"

// tolua++ hands scripts raw pointers. The generated wrappers, the ones written
// by hand (through tolua_kestrin_isobject and tolua_kestrin_toobject) and the
// hook classes go through the functions below, so that a script mistake ends
// in a Lua error instead of a use of freed memory:
//  * A userdata whose object is gone (deleted, or a view whose owner went)
//    holds a null pointer; every type test of an argument or of 'self'
//    raises "object was deleted ..." for it.
//  * nil for a pointer parameter fails the type test, unless the package
//    marks the parameter "tolua_nil" (the engine takes a null pointer there).
//  * A pointer or reference that a method answers into its own object, and
//    an object's class-typed member or array element, is a view: it keeps its
//    owner alive, and it stops working when the owner is deleted (element
//    views also when a non-const method of their owner runs).
//  * What the engine answers and owns (a singleton, a view, a member
//    pointer) cannot be deleted from a script; neither can what a script gave
//    the engine to keep (parameters marked "tolua_kept") while the keeper
//    lives, nor an object whose override the engine is running. What an
//    object keeps lives with the object, not with a userdata of it: a keeper
//    the script let go of but the engine still holds keeps it all.
//  * What a hook lends an override (its pointer and reference parameters)
//    cannot be deleted during the call and stops working after it.
//  * Nor does the collector free such an object: its collection waits (see
//    tolua_kestrin_collect_later) until the operation has ended.
//  * A value's class is its metatable, so an engine object's metatable cannot
//    be changed (debug.setmetatable refuses it, and refuses giving a class's
//    metatable to anything but a table), and tolua.cast takes only engine
//    objects, to a class of their own family that the object really is: an
//    up-cast, or a down-cast its C++ type proves (a class without run-time
//    type information takes none, and a hook class Lua__X only an object made
//    as one). A table (a script instance, or a chain of them) is read for
//    its object once. A value that is no pointer box (a newproxy(), a light
//    userdata) is refused where an object is read.
//    An engine object pushed under the class its get_type or persist_as
//    answers (a script override can answer any name) gets that class only
//    when it is one.
//  * The class events and collectors in an engine class's metatable (which a
//    script can read and call, or copy into a metatable of its own) act only
//    on an engine object; a collector only on one Lua is collecting and owns
//    (tolua++'s table of owned objects says so) and the engine does not keep,
//    of its own class or a subclass (one whose destructor is virtual, for a
//    collector of a base); Lua's collection runs the collector the object's
//    class had at registration. It acts once: the userdata then names no
//    object, and reads as deleted wherever a script still holds it. A
//    collection runs as an entry of its own (LuaPendingError), so an
//    override's error in it is printed and dropped there. The metatable of
//    a class of counted objects has no collector event: Lua holds those
//    objects through their keep-alive boxes only, and without a finaliser
//    their userdata goes in the cycle that finds it unreachable (a hook
//    class gets its collector back once an instance binds its own userdata).
// tolua++'s other tools (tolua.takeownership, the raw registry, the tables of
// userdata by address that class metatables hold) stay as they are: a script
// that edits them takes the responsibility.

// One class of the script API as the package declares it: its base ("" for
// none), the test that an object known to be of the base is of this class by
// its real C++ type (null without a base), the same test for any counted
// object (null for a class that is none), and whether deleting through it
// destroys an object of a derived class whole (a virtual destructor). The
// generator writes one for every registered class.
struct ToluaKestrinClass {
	const char *type;
	const char *base;
	bool (*is_from_base)(void *p_as_base);
	bool (*is_from_iobj)(IObj *p_object);
	bool destroys_derived;
};

// The test of ToluaKestrinClass for class D with base B: only a class with
// run-time type information can prove it, and only at the object's own
// address (a tolua++ userdata names every class of an object by one pointer).
template <class D, class B>
bool tolua_kestrin_is_from_base(void *p_as_base) {
	if constexpr (std::is_polymorphic<B>::value && std::is_base_of<B, D>::value) {
		D *object = dynamic_cast<D *>(static_cast<B *>(p_as_base));
		return object && (void *)object == p_as_base;
	} else {
		(void)p_as_base;
		return false;
	}
}

// The test of ToluaKestrinClass for a class T derived from IObj, at the
// object's own address as above.
template <class T>
bool tolua_kestrin_is_from_iobj(IObj *p_object) {
	T *object = dynamic_cast<T *>(p_object);
	return object && (void *)object == (void *)p_object;
}

// The classes of the script API (kept, not copied: the generated table lives
// as long as the program); every state's registration gives the same table.
void tolua_kestrin_set_classes(const ToluaKestrinClass *p_classes, int p_count);
// True when the object, known to be of class p_known_as, is of class p_type
// (their const forms count as the classes): the same class, one of its bases,
// or a class derived from it that its real C++ type proves.
bool tolua_kestrin_is_really(void *p_object, const char *p_known_as, const char *p_type);
// True when the counted object is of class p_type (or its const form) by its
// real C++ type; false for a type the script API has no class of.
bool tolua_kestrin_iobj_is(IObj *p_object, const char *p_type);

// Type test of an argument (or 'self') of a usertype: tolua_isusertype, and
// a Lua error when the userdata's object is gone.
int tolua_kestrin_isusertype(lua_State *L, int p_index, const char *p_type, int p_default, tolua_Error *r_error);
// tolua_isVariant, and a Lua error for a userdata whose object is gone.
int tolua_kestrin_isVariant(lua_State *L, int p_index, int p_default, tolua_Error *r_error);
// True (with the error record set) when the value is nil or missing: the
// test of a pointer parameter that must name an object.
int tolua_kestrin_isnil(lua_State *L, int p_index, const char *p_type, tolua_Error *r_error);
// Puts in place of the value at the index the userdata it stands for: a table
// (a script instance that wraps an engine object) stands for what its
// ".c_instance" names, a table named there for what that one names, and so
// on to the end of the chain. Each table is read once, through its
// metamethods as tolua++ reads it, or raw with p_raw (where no script code
// may run). True when the value is, or now is, a userdata; false, the value
// left as it was, when the chain ends in anything else, comes back to a
// table it passed, or is longer than any script makes.
bool tolua_kestrin_wrapped_object(lua_State *L, int p_index, bool p_raw);
// tolua_tousertype, raising the gone-object error instead of answering null
// for a userdata whose object is gone; a table is read for its object as
// tolua_kestrin_wrapped_object reads it.
void *tolua_kestrin_tousertype(lua_State *L, int p_index, void *p_default);
// 'self' of a member's getter or setter: an object of the class p_type (or
// its const form), else a Lua error naming the variable and what was given.
void *tolua_kestrin_member_self(lua_State *L, const char *p_type, const char *p_variable);
// The text of the gone-object error for the value at the index, or null when
// its object is there (or it is no userdata).
const char *tolua_kestrin_gone_reason(lua_State *L, int p_index);
// Raises the gone-object error when the value at the index is a userdata
// whose object is gone, naming argument p_argument (a table's element is
// reported as the table argument).
void tolua_kestrin_check_alive(lua_State *L, int p_index, int p_argument);
// The userdata at the index no longer names its object: it leaves its class's
// userdata table (another object may take the address) and holds null.
void tolua_kestrin_unbox(lua_State *L, int p_index);

// Object parameters of the wrappers written by hand, tested and read as the
// generated wrappers test and read the same declaration.
enum ToluaKestrinParameter {
	TOLUA_KESTRIN_NOT_NIL, // a pointer that must name an object
	TOLUA_KESTRIN_NIL_OK, // a pointer marked "tolua_nil" (the engine takes null), or 'self'
	TOLUA_KESTRIN_OPTIONAL, // a pointer with a default: nil or left out
	TOLUA_KESTRIN_REFERENCE, // a reference: nil refused
};
// The type test: false with the error record set for another type or a
// refused nil; a Lua error for a userdata whose object is gone.
int tolua_kestrin_isobject(lua_State *L, int p_index, const char *p_type, int p_parameter, tolua_Error *r_error);
// The object after its test: null for nil or nothing; a Lua error for a
// userdata whose object is gone.
template <class T>
T *tolua_kestrin_toobject(lua_State *L, int p_index) {
	return static_cast<T *>(tolua_kestrin_tousertype(L, p_index, nullptr));
}

// tolua_pushusertype for every usertype, also one without a class of its own
// (a container or handle type the registration only names): tolua++ takes
// such a type's userdata, pushed a second time, through a path that
// corrupts the stack. Nil for a type the registration does not know.
void tolua_kestrin_pushusertype(lua_State *L, void *p_object, const char *p_type);

// How a pointer result is handed to the script.
enum ToluaKestrinResult {
	TOLUA_KESTRIN_GIVEN, // the caller owns it (a factory's result)
	TOLUA_KESTRIN_BORROWED, // the engine's: the script cannot delete it
	TOLUA_KESTRIN_ELEMENT_VIEW, // a view into 'self' that its changes invalidate
};
// Pushes a pointer result (nil for null); a userdata made now gets the mark.
void tolua_kestrin_push_result(lua_State *L, void *p_object, const char *p_type, int p_mode);
// Pushes a member (or array element) of the object at p_owner (0: a static
// one, which is only borrowed); p_owner may be an array accessor's table.
void tolua_kestrin_push_member(lua_State *L, void *p_object, const char *p_type, int p_owner);
// The object of an array accessor's table at index 1, checked alive through
// its owner's userdata of class p_type (raises when it is gone).
void *tolua_kestrin_array_self(lua_State *L, const char *p_type, const char *p_name);
// A non-const method is about to run on the object at the index: its element
// views stop working.
void tolua_kestrin_changing(lua_State *L, int p_index);
// The object at p_keeper (0, or a class table: the engine for good) keeps the
// one at p_kept in its slot; a nil p_kept empties the slot, and a keeper that
// is nil (a constructor made nothing) keeps nothing. What an object keeps
// lives as long as the object, whether a script still holds a userdata of it
// or not: it is let go when the object is freed (tolua_kestrin_object_freed).
void tolua_kestrin_keep(lua_State *L, int p_keeper, int p_kept, const char *p_slot);
// The object at the address was freed (called once nothing of its destruction
// runs any more: by the wrappers' deletes and collectors, and by the engine's
// notices of freed counted objects, frames, windows, tree items and broad
// phases): what it kept, in every state, is let go. Cheap for an object that
// keeps nothing; nothing on a thread other than the states'.
void tolua_kestrin_object_freed(const void *p_object);
// The engine lets go of an object of class p_type that it owned: where a
// script holds a userdata of it, or while it is in use (p_in_use), Lua's
// collector takes it over and frees it once no script holds it and it is no
// longer in use, and true is answered. False when no state takes it (no
// script holds it and it is not in use): the caller frees it.
bool tolua_kestrin_hand_to_collector(void *p_object, const char *p_type, bool p_in_use);
// The userdata at the index is the first of an object that a script's
// constructor made as class p_type (p_collected: Lua's collector frees it
// once no script holds it), an object whose every free the engine reports
// to tolua_kestrin_object_freed (a frame or a window). Who made it is a fact
// of the object until it is freed: a userdata of it made later, whatever
// pushes it (a result, a member, a loan), is the script's as the first one
// was, neither the engine's nor lent, and handed to the collector alike.
void tolua_kestrin_made_by_script(lua_State *L, int p_index, const char *p_type, bool p_collected);
// Raises the refusal when the object at the index may not be deleted now.
void tolua_kestrin_check_delete(lua_State *L, int p_index, bool p_in_use);
// The object at the index is going: its views stop working, and the userdata
// remembers why its object is gone.
void tolua_kestrin_forget_life(lua_State *L, int p_index);
// The object of the userdata at the index is deleted: its views stop working,
// the userdata remembers why and, with p_and_box, names nothing any more
// (tolua_kestrin_unbox). A Lua error that lands meanwhile does not stop it:
// each step is tried again, and the first error is pushed (nil when none
// landed); the call itself raises nothing. False when every try failed (only
// memory that never comes back does that): the views may still reach the
// object.
bool tolua_kestrin_forget_deleted(lua_State *L, int p_index, bool p_and_box);

// The userdata at the index, whose object the engine is freeing (a
// container's clear, a parent's destructor), names it no more, nor do its
// views, and theirs (TOLUA_KESTRIN_CUT_OFF_DEPTH levels deep; the records cut
// off any deeper): each leaves its class's table of userdata by address and
// holds null, and the object leaves tolua++'s table of owned objects. Nothing
// here calls Lua, allocates or steps the collector, so no error can stop it
// or leave a handle on the freed object; the caller has made
// TOLUA_KESTRIN_CUT_OFF_ROOM stack slots free. The records of why
// (tolua_kestrin_forget_deleted) follow, where an error may land.
const int TOLUA_KESTRIN_CUT_OFF_DEPTH = 8;
const int TOLUA_KESTRIN_CUT_OFF_ROOM = 6 * (TOLUA_KESTRIN_CUT_OFF_DEPTH + 1);
void tolua_kestrin_cut_off(lua_State *L, int p_index);

// True while the engine runs an override of the object (it is a hook object)
// or one of the object's own operations that call out (see RunningOperation).
template <class T>
bool tolua_kestrin_in_use(T *p_object) {
	if (RunningOperation::runs(p_object)) {
		return true;
	}
	if constexpr (std::is_polymorphic<T>::value) {
		const ToluaBase *hook = dynamic_cast<const ToluaBase *>(p_object);
		return hook && hook->tolua_in_use();
	} else {
		return false;
	}
}

// A reference's object counts as in use while the object does: releasing the
// reference may destroy it.
template <class T>
bool tolua_kestrin_in_use(IRef<T> *p_ref) {
	return p_ref && !p_ref->is_null() && tolua_kestrin_in_use(p_ref->ptr());
}

// Called by the collector p_collector of the userdata at index 1 before it
// destroys the object: false when the object is not in use. An object in use
// (p_in_use) is not destroyed now: it passes to a holder that Lua collects in
// a later cycle, which runs the collector again (and so on until the object
// is no longer in use); the userdata names no object any more, and true is
// answered. Nothing but the collector can reach the holder.
bool tolua_kestrin_collect_later(lua_State *L, bool p_in_use, lua_CFunction p_collector);
// True when the value at the index is an engine object (a pointer box with
// the metatable of an engine class) that Lua is collecting: its object is
// still named, but tolua++'s table of userdata by address no longer holds it.
bool tolua_kestrin_being_collected(lua_State *L, int p_index);
// Guards every class event and collector in the metatables of the engine's
// classes (at the end of registration), see above.
void tolua_kestrin_guard_events(lua_State *L);

// A new userdata that a record must speak of before a script may use it (a
// loan, an engine object, a view, a counted object's keep-alive box): a Lua
// error that leaves the recording unwinds this, and the userdata is cut off
// (names nothing), as nothing would cut it off or refuse its deletion later.
class CutOffUnlessRecorded {
	void **box;

public:
	bool recorded = false;
	explicit CutOffUnlessRecorded(void **p_box) :
			box(p_box) {}
	~CutOffUnlessRecorded() {
		if (!recorded && box) {
			*box = nullptr;
		}
	}
	CutOffUnlessRecorded(const CutOffUnlessRecorded &) = delete;
	CutOffUnlessRecorded &operator=(const CutOffUnlessRecorded &) = delete;
};

// Pushes what a hook lends an override for one call (pointer and reference
// parameters): an object the script already holds is pushed as it is; a
// userdata made now cannot be deleted and stops working when the loan ends.
// A Lua error while the loan is recorded cuts the userdata off at once.
void tolua_kestrin_push_lent(lua_State *L, void *p_object, const char *p_type);
// The loans made while it lives end with it (a hook's scope), also when a
// Lua error unwinds the hook. The lent userdata are cut off first by writes
// that call no Lua, so that no error can leave one working; the records of
// the loans follow in a protected call, tried again when an error stops it,
// and that error (outside an unwinding) waits for the running script as an
// override's does.
class ToluaKestrinLoans {
	lua_State *state;
	size_t mark; // the loans open before this scope
	int unwinding; // exceptions in flight when the scope began

public:
	explicit ToluaKestrinLoans(lua_State *L);
	~ToluaKestrinLoans();
	ToluaKestrinLoans(const ToluaKestrinLoans &) = delete;
	ToluaKestrinLoans &operator=(const ToluaKestrinLoans &) = delete;
};

// Sets up the tables and functions above in the state (at registration).
void tolua_kestrin_open_life(lua_State *L);
// The state will run no more (its owner closes it, or lets it go without
// closing it): freed objects are no longer looked up in it, and what its
// objects kept is let go, so that closing it frees what the script made.
void tolua_kestrin_close_life(lua_State *L);

#endif
