// The math script functions written by hand: arrays of values as Lua tables, checked as the generated wrappers check their arguments, and the bit operations on 32-bit numbers.
#include "lua/bindings/math_wrappers.h"

#include <math.h>

#include "lua/bindings/wrapper_support.h"
#include "types/math/convex_group.h"
#include "types/math/face3.h"

using wrapper_support::clamped;
using wrapper_support::push_copies;

namespace {

enum {
	// What split_by_plane and get_support write at most.
	SPLIT_FACES_MAX = 4,
	SUPPORT_POINTS_MAX = 3,
};

// The element count of an array argument: the table's length, or the count
// given at p_count_index when it is smaller.
int array_count(lua_State *L, int p_table, int p_count_index) {
	int len = (int)lua_objlen(L, p_table);
	if (lua_isnumber(L, p_count_index)) {
		int count = clamped(lua_tonumber(L, p_count_index), -1, len);
		if (count >= 0) {
			return count;
		}
	}
	return len;
}

// True when elements 1..p_count of the table are objects of the type;
// otherwise fills the error record for the array argument. A deleted element
// raises, named as the array argument.
bool check_array(lua_State *L, int p_table, int p_count, const char *p_type, tolua_Error *r_error) {
	for (int i = 1; i <= p_count; i++) {
		lua_rawgeti(L, p_table, i);
		int at = lua_gettop(L);
		tolua_Error element;
		bool ok = !lua_isnil(L, at) && tolua_isusertype(L, at, p_type, 0, &element);
		if (ok) {
			tolua_kestrin_check_alive(L, at, p_table);
		}
		lua_pop(L, 1);
		if (!ok) {
			r_error->index = p_table;
			r_error->array = 1;
			r_error->type = p_type;
			return false;
		}
	}
	return true;
}

template <class T>
T *array_element(lua_State *L, int p_table, int p_index) {
	lua_rawgeti(L, p_table, p_index + 1);
	T *value = tolua_kestrin_toobject<T>(L, lua_gettop(L));
	lua_pop(L, 1);
	return value;
}

// The copies a query reads, freed however the frame ends.
template <class E>
struct OwnedCopies {
	E *values;
	explicit OwnedCopies(E *p_values) :
			values(p_values) {}
	~OwnedCopies() {
		if (values) {
			memdelete_arr(values);
		}
	}
	OwnedCopies(const OwnedCopies &) = delete;
	OwnedCopies &operator=(const OwnedCopies &) = delete;
};

// A boolean query of an object (argument 1) over an array of values:
// argument 2 a table of them, argument 3 an optional count. False when there
// is no room for the values' copies.
template <class T, class E>
int array_query(lua_State *L, const char *p_self_type, const char *p_function, const char *p_element_type,
		const char *p_description, bool (T::*p_query)(const E *, int) const) {
	tolua_Error err;
	if (!tolua_kestrin_isobject(L, 1, p_self_type, TOLUA_KESTRIN_NIL_OK, &err) || !tolua_istable(L, 2, 0, &err) ||
			!tolua_isnumber(L, 3, 1, &err) || !tolua_isnoobj(L, 4, &err)) {
		return tolua_kestrin_argument_error(L, p_function, &err);
	}
	const T *self = tolua_kestrin_self<const T>(L, p_function);
	int count = array_count(L, 2, 3);
	if (!check_array(L, 2, count, p_element_type, &err)) {
		return tolua_kestrin_argument_error(L, p_function, &err);
	}
	E *values = count ? memnew_arr_template<E>((uint32_t)count, p_description) : nullptr;
	if (count && !values) {
		lua_pushboolean(L, 0);
		return tolua_kestrin_return(L, 1);
	}
	// (reading an element and the query, a script's override, can raise)
	OwnedCopies<E> copies(values);
	for (int i = 0; i < count; i++) {
		values[i] = *array_element<E>(L, 2, i);
	}
	bool result = (self->*p_query)(values, count);
	lua_pushboolean(L, result);
	return tolua_kestrin_return(L, 1);
}

// Toward zero, then the low 32 bits, so that 4294967295 is all bits set;
// values that are not finite give 0.
int32_t number_to_bits(lua_Number p_value) {
	if (!isfinite(p_value)) {
		return 0;
	}
	const double limit = 9223372036854775807.0;
	if (p_value >= limit || p_value <= -limit) {
		return 0; // no low bits are left at this size
	}
	return (int32_t)(uint32_t)(uint64_t)(int64_t)p_value;
}

int combine_bits(lua_State *L, int32_t p_start, bool p_and) {
	int32_t result = p_start;
	int count = lua_gettop(L);
	for (int i = 1; i <= count; i++) {
		if (!lua_isnumber(L, i)) {
			return luaL_typerror(L, i, "number");
		}
		int32_t bits = number_to_bits(lua_tonumber(L, i));
		result = p_and ? (result & bits) : (result | bits);
	}
	lua_pushnumber(L, (lua_Number)result);
	return 1;
}

} // namespace

int tolua_kestrin_ConvexGroup_intersects00(lua_State *L) {
	return array_query(L, "const ConvexGroup", "intersects", "const Vector3", "script points", &ConvexGroup::intersects);
}

int tolua_kestrin_Rect3_intersects_convex_poly00(lua_State *L) {
	return array_query(L, "const Rect3", "intersects_convex_poly", "const Plane", "script planes",
			&Rect3::intersects_convex_poly);
}

int tolua_kestrin_Face3_split_by_plane00(lua_State *L) {
	tolua_Error err;
	if (!tolua_kestrin_isobject(L, 1, "const Face3", TOLUA_KESTRIN_NIL_OK, &err) ||
			!tolua_kestrin_isobject(L, 2, "const Plane", TOLUA_KESTRIN_REFERENCE, &err) ||
			!tolua_isnumber(L, 3, 1, &err) || !tolua_isnoobj(L, 4, &err)) {
		return tolua_kestrin_argument_error(L, "split_by_plane", &err);
	}
	const Face3 *self = tolua_kestrin_self<const Face3>(L, "split_by_plane");
	const Plane *plane = tolua_kestrin_toobject<const Plane>(L, 2);
	double epsilon = tolua_tonumber(L, 3, 1e-5);
	Face3 faces[SPLIT_FACES_MAX];
	bool over[SPLIT_FACES_MAX] = {};
	int count = self->split_by_plane(*plane, faces, over, epsilon);
	if (count < 0 || count > SPLIT_FACES_MAX) {
		count = 0;
	}
	push_copies(L, faces, count, "Face3");
	lua_createtable(L, count, 0);
	for (int i = 0; i < count; i++) {
		lua_pushboolean(L, over[i]);
		lua_rawseti(L, -2, i + 1);
	}
	return tolua_kestrin_return(L, 3);
}

int tolua_kestrin_Face3_get_support00(lua_State *L) {
	tolua_Error err;
	if (!tolua_kestrin_isobject(L, 1, "const Face3", TOLUA_KESTRIN_NIL_OK, &err) ||
			!tolua_kestrin_isobject(L, 2, "const Vector3", TOLUA_KESTRIN_REFERENCE, &err) ||
			!tolua_kestrin_isobject(L, 3, "const Matrix4", TOLUA_KESTRIN_REFERENCE, &err) ||
			!tolua_isnumber(L, 4, 1, &err) || !tolua_isnoobj(L, 5, &err)) {
		return tolua_kestrin_argument_error(L, "get_support", &err);
	}
	const Face3 *self = tolua_kestrin_self<const Face3>(L, "get_support");
	const Vector3 *direction = tolua_kestrin_toobject<const Vector3>(L, 2);
	const Matrix4 *transform = tolua_kestrin_toobject<const Matrix4>(L, 3);
	int max = clamped(tolua_tonumber(L, 4, SUPPORT_POINTS_MAX), 0, SUPPORT_POINTS_MAX);
	Vector3 points[SUPPORT_POINTS_MAX];
	int count = 0;
	self->get_support(*direction, *transform, points, count, max);
	if (count < 0 || count > max) {
		count = 0;
	}
	push_copies(L, points, count, "Vector3");
	return tolua_kestrin_return(L, 2);
}

int tolua_kestrin_bw_and00(lua_State *L) {
	return combine_bits(L, -1, true);
}

int tolua_kestrin_bw_or00(lua_State *L) {
	return combine_bits(L, 0, false);
}
