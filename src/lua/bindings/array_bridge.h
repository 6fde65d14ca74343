// Arrays and value lists between the engine and scripts: numbers, objects or values of a pointer and count as a Lua table (bytes as a string), a Vector<Variant> as a table.
#ifndef ARRAY_BRIDGE_H
#define ARRAY_BRIDGE_H

#include <string.h>

#include <type_traits>

#include "lua/bindings/binding_support.h"
#include "types/variant.h"
#include "types/vector.h"

// Bytes travel as Lua strings, every other element type as a table of numbers
// indexed from 1.
template <class T>
constexpr bool tolua_array_is_bytes() {
	return std::is_same<T, uint8_t>::value;
}

// Pushes p_count elements (none for a null pointer or a count of 0 or less).
template <class T>
void tolua_hook_push_array(lua_State *L, const T *p_values, int p_count) {
	if (!p_values || p_count < 0) {
		p_count = 0;
	}
	if constexpr (tolua_array_is_bytes<T>()) {
		lua_pushlstring(L, (const char *)p_values, (size_t)p_count);
	} else {
		lua_createtable(L, p_count, 0);
		for (int i = 0; i < p_count; i++) {
			lua_pushnumber(L, (lua_Number)p_values[i]);
			lua_rawseti(L, -2, i + 1);
		}
	}
}

// Pushes p_count counted objects as a table (an empty slot as a hole); an
// empty table for a null pointer or a count of 0 or less.
template <class T>
void tolua_hook_push_refs(lua_State *L, const IRef<T> *p_refs, int p_count) {
	if (!p_refs || p_count < 0) {
		p_count = 0;
	}
	lua_createtable(L, p_count, 0);
	for (int i = 0; i < p_count; i++) {
		tolua_pushIRef(L, p_refs[i]);
		lua_rawseti(L, -2, i + 1);
	}
}

// Pushes p_count values as a table of the engine's own elements, lent for
// the call only (see object_life.h); an empty table for a null pointer.
template <class T>
void tolua_hook_push_lent_values(lua_State *L, const T *p_values, int p_count, const char *p_type) {
	if (!p_values || p_count < 0) {
		p_count = 0;
	}
	lua_createtable(L, p_count, 0);
	for (int i = 0; i < p_count; i++) {
		tolua_kestrin_push_lent(L, (void *)&p_values[i], p_type);
		lua_rawseti(L, -2, i + 1);
	}
}

// Element i (from 0) of a table or, for bytes, of a string; 0 when the value
// holds no number there. Integers are clamped to the element type.
template <class T>
T tolua_array_element(lua_State *L, int p_index, int p_i) {
	if (lua_type(L, p_index) == LUA_TSTRING) {
		size_t size = 0;
		const char *bytes = lua_tolstring(L, p_index, &size);
		return (size_t)p_i < size ? (T)(unsigned char)bytes[p_i] : (T)0;
	}
	lua_rawgeti(L, p_index, p_i + 1);
	T value = lua_isnumber(L, -1) ? tolua_hook_number<T>(L, -1) : (T)0;
	lua_pop(L, 1);
	return value;
}

// Fills the caller's room of p_count elements from what an override answered:
// the result at p_result when it is a table (or, for bytes, a string), else
// the room table at p_room that the override was given. What is missing is 0.
template <class T>
void tolua_hook_take_array(lua_State *L, int p_result, int p_room, T *r_values, int p_count) {
	if (!r_values || p_count <= 0) {
		return;
	}
	int from = p_room;
	if (lua_istable(L, p_result) || (tolua_array_is_bytes<T>() && lua_type(L, p_result) == LUA_TSTRING)) {
		from = p_result < 0 ? lua_gettop(L) + p_result + 1 : p_result;
	}
	if (!lua_istable(L, from) && lua_type(L, from) != LUA_TSTRING) {
		memset(r_values, 0, sizeof(T) * (size_t)p_count);
		return;
	}
	for (int i = 0; i < p_count; i++) {
		r_values[i] = tolua_array_element<T>(L, from, i);
	}
}

// The values as a table indexed from 1, each pushed as tolua_pushVariant does.
void tolua_hook_push_variants(lua_State *L, const Vector<Variant> &p_values);

#endif
