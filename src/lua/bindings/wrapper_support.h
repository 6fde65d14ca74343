// Helpers the hand-written script API functions of several areas share: numbers cut to a range, argument records, arrays of numbers from Lua values, values kept alive by others, deletion with a refusal.
#ifndef WRAPPER_SUPPORT_H
#define WRAPPER_SUPPORT_H

#include <limits.h>
#include <stdint.h>
#include <string.h>

#include "lua/bindings/array_bridge.h"
#include "lua/bindings/binding_support.h"
#include "lua/bindings/object_life.h"

// Every check here only reads the stack; the raises happen before any C++
// object exists, and scratch room is Lua memory, so a raise leaks nothing.
namespace wrapper_support {

// A Lua number as an int within [p_min, p_max] (NaN gives p_min).
inline int clamped(lua_Number p_value, int p_min, int p_max) {
	if (!(p_value >= (lua_Number)p_min)) {
		return p_min;
	}
	if (p_value >= (lua_Number)p_max) {
		return p_max;
	}
	return (int)p_value;
}

// Toward zero, clamped to the int range (NaN gives 0).
inline int number_to_int(lua_Number p_value) {
	return tolua_kestrin_number<int>(p_value);
}

inline void set_error(tolua_Error *r_error, int p_index, int p_array, const char *p_type) {
	r_error->index = p_index;
	r_error->array = p_array;
	r_error->type = p_type;
}

// Elements the Lua value at p_index holds: a string's bytes or a table's length.
inline int held_length(lua_State *L, int p_index) {
	size_t n = lua_objlen(L, p_index);
	return n > (size_t)INT_MAX ? INT_MAX : (int)n;
}

// The count asked for, cut to 0 … p_limit (NaN and negative give 0).
inline int cut_count(lua_State *L, int p_index, int p_limit) {
	double wanted = lua_tonumber(L, p_index);
	if (!(wanted > 0)) {
		return 0;
	}
	return wanted < (double)p_limit ? (int)wanted : p_limit;
}

// True when elements 1 … p_count of the table are numbers; else the record
// names the table in tolua++'s array form.
bool numbers_in(lua_State *L, int p_table, int p_count, tolua_Error *r_error);

// The values of arguments 2 (string or table) and 3 (count) as p_count
// elements of T: a string's bytes are used in place, a table's numbers are
// copied into room that Lua owns. Raises the argument error for elements that
// are no numbers.
template <class T>
const T *array_argument(lua_State *L, const char *p_function, int *r_count) {
	static const T none[1] = { 0 };
	int count = cut_count(L, 3, held_length(L, 2));
	*r_count = count;
	if (lua_type(L, 2) == LUA_TSTRING) {
		return count > 0 ? (const T *)lua_tostring(L, 2) : none;
	}
	tolua_Error err;
	if (!numbers_in(L, 2, count, &err)) {
		tolua_kestrin_argument_error(L, p_function, &err);
	}
	if (count == 0) {
		return none;
	}
	T *room = (T *)lua_newuserdata(L, sizeof(T) * (size_t)count);
	for (int i = 0; i < count; i++) {
		room[i] = tolua_array_element<T>(L, 2, i);
	}
	return room;
}

// Checks of (self, values, count): values a table, or for bytes also a string.
template <class T>
void check_array_arguments(lua_State *L, const char *p_self_type, const char *p_function) {
	tolua_Error err;
	if (!tolua_kestrin_isobject(L, 1, p_self_type, TOLUA_KESTRIN_NIL_OK, &err)) {
		tolua_kestrin_argument_error(L, p_function, &err);
	}
	bool values = lua_istable(L, 2) || (tolua_array_is_bytes<T>() && lua_type(L, 2) == LUA_TSTRING);
	if (!values) {
		set_error(&err, 2, 0, tolua_array_is_bytes<T>() ? "string or table" : "table");
		tolua_kestrin_argument_error(L, p_function, &err);
	}
	if (!tolua_isnumber(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err)) {
		tolua_kestrin_argument_error(L, p_function, &err);
	}
}

// Pushes the count, then a table of Lua-owned copies of the values.
template <class T>
void push_copies(lua_State *L, const T *p_values, int p_count, const char *p_type) {
	lua_pushnumber(L, p_count);
	lua_createtable(L, p_count, 0);
	for (int i = 0; i < p_count; i++) {
		tolua_kestrin_push_owned(L, memnew(T(p_values[i])), p_type, true);
		lua_rawseti(L, -2, i + 1);
	}
}

// new / new_local(object): the class's constructor with the object at
// argument 2 (nil passes: the engine reports it and the object does nothing;
// a deleted object raises).
template <class T, class Arg>
int construct_keeping(lua_State *L, const char *p_class, const char *p_arg_type, bool p_owned) {
	tolua_Error err;
	if (!tolua_isusertable(L, 1, p_class, 0, &err) ||
			!tolua_kestrin_isobject(L, 2, p_arg_type, TOLUA_KESTRIN_NIL_OK, &err) || !tolua_isnoobj(L, 3, &err)) {
		tolua_kestrin_argument_error(L, "new", &err);
	}
	Arg *arg = tolua_kestrin_toobject<Arg>(L, 2);
	T *object = memnew(T(arg));
	if (!object) {
		lua_pushnil(L);
		return 1;
	}
	// (an object the script deletes is its own once the call returns)
	OwnedUntilCollected<T> owned(object);
	tolua_kestrin_pushusertype(L, (void *)object, p_class);
	if (lua_type(L, -1) != LUA_TUSERDATA) {
		return 1; // (no such type: nil, and the object goes)
	}
	owned.pushed(L);
	if (p_owned) {
		tolua_register_gc(L, lua_gettop(L));
		owned.handed_over();
	}
	// (kept: the object cannot be collected or deleted while this one lives)
	tolua_kestrin_keep(L, lua_gettop(L), 2, "new:object");
	owned.handed_over();
	return tolua_kestrin_return(L, 1);
}

// delete of an object a script holds, refused with the script error
// p_refusal for the object p_kept(self) names, and otherwise as the generated
// delete refuses it (what the engine owns, lends, keeps or is running).
template <class T, class Kept>
int delete_object(lua_State *L, const char *p_type, Kept p_kept, const char *p_refusal) {
	tolua_Error err;
	if (!tolua_kestrin_isobject(L, 1, p_type, TOLUA_KESTRIN_NIL_OK, &err) || !tolua_isnoobj(L, 2, &err)) {
		return tolua_kestrin_argument_error(L, "delete", &err);
	}
	T *self = tolua_kestrin_self<T>(L, "delete");
	if (p_kept(self)) {
		tolua_error(L, p_refusal, nullptr);
		return 0;
	}
	tolua_kestrin_check_delete(L, 1, tolua_kestrin_in_use(self));
	tolua_kestrin_delete_detached(L, 1, self);
	return tolua_kestrin_return(L, 0);
}

} // namespace wrapper_support

// The wrappers new and new_local of CLASS, made over an ARG object it keeps.
#define KESTRIN_KEEPING_CONSTRUCTORS(CLASS, ARG) \
	int tolua_kestrin_##CLASS##_new00(lua_State *tolua_S) { \
		return wrapper_support::construct_keeping<CLASS, ARG>(tolua_S, #CLASS, #ARG, false); \
	} \
	int tolua_kestrin_##CLASS##_new00_local(lua_State *tolua_S) { \
		return wrapper_support::construct_keeping<CLASS, ARG>(tolua_S, #CLASS, #ARG, true); \
	}

#endif
