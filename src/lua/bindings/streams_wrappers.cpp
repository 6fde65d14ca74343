// The byte-stream script functions written by hand: arrays from and to Lua values, and file streams that keep their file alive.
#include "lua/bindings/streams_wrappers.h"

#include "fileio/deserializer_file.h"
#include "fileio/serializer_file.h"
#include "hook_classes.h"
#include "lua/bindings/wrapper_support.h"

using wrapper_support::array_argument;
using wrapper_support::check_array_arguments;
using wrapper_support::cut_count;

namespace {

// add_<kind>_array(values, count).
template <class Self, class T, void (Self::*Op)(const T *, int)>
int add_array(lua_State *L, const char *p_self_type, const char *p_function) {
	check_array_arguments<T>(L, p_self_type, p_function);
	Self *self = tolua_kestrin_self<Self>(L, p_function);
	int count = 0;
	// The pointer and the count come from the same call, so Op is given the length that
	// array_argument settled on, not the script's raw number.
	const T *values = array_argument<T>(L, p_function, &count);
	(self->*Op)(values, count);
	return tolua_kestrin_return(L, 0);
}

// get_<kind>_array(count) or get_<kind>_array(table, count). A count the
// stream cannot hold reads nothing and marks the stream as failed, so no room
// is made for it.
template <class Self, class T, void (Self::*Op)(T *, int)>
int get_array(lua_State *L, const char *p_self_type, const char *p_function) {
	tolua_Error err;
	// A table in second place selects the filling form and moves the count along: for (table, 5)
	// the count is argument 3 and argument 4 must be absent, for (5) it is argument 2 and argument
	// 3 must be absent.
	bool into_table = lua_istable(L, 2);
	int count_at = into_table ? 3 : 2;
	if (!tolua_kestrin_isobject(L, 1, p_self_type, TOLUA_KESTRIN_NIL_OK, &err) || !tolua_isnumber(L, count_at, 0, &err) ||
			!tolua_isnoobj(L, count_at + 1, &err)) {
		tolua_kestrin_argument_error(L, p_function, &err);
	}
	Self *self = tolua_kestrin_self<Self>(L, p_function);
	// No table bounds the count here, so the limit is only what an int can hold; the stream itself
	// is asked next.
	int count = cut_count(L, count_at, INT_MAX);
	// Widened to 64 bits before multiplying: 600000000 doubles are 4800000000 bytes, more than 32
	// bits can express.
	if (count > 0 && !self->can_read((uint64_t)count * sizeof(T))) {
		count = 0;
	}
	T *room = nullptr;
	if (count > 0) {
		// The buffer is a userdata, so the collector frees it even if a later Lua call raises. It
		// stays on the stack, and so alive, while its elements are copied out.
		room = (T *)lua_newuserdata(L, sizeof(T) * (size_t)count);
		// Zeroed first, so elements that Op leaves unwritten reach the script as 0 and not as
		// stray memory.
		memset(room, 0, sizeof(T) * (size_t)count);
		(self->*Op)(room, count);
	}
	if (into_table) {
		// Only elements 1 to count are overwritten: a table of ten entries read with count 4 keeps
		// entries 5 to 10, and a count of 0 leaves it untouched.
		for (int i = 0; i < count; i++) {
			lua_pushnumber(L, (lua_Number)room[i]);
			lua_rawseti(L, 2, i + 1);
		}
		// The buffer may be on top of the stack, so the script's table is pushed again to be the
		// one result.
		lua_pushvalue(L, 2);
	} else {
		// With a count of 0, room is still null, and the length passed beside it is 0.
		tolua_hook_push_array<T>(L, room, count);
	}
	return tolua_kestrin_return(L, 1);
}

} // namespace

// Arrays --------------------------------------------------------------------------

#define KESTRIN_ARRAY_TYPE_uint8 uint8_t
#define KESTRIN_ARRAY_TYPE_uint16 uint16_t
#define KESTRIN_ARRAY_TYPE_uint32 uint32_t
#define KESTRIN_ARRAY_TYPE_uint64 uint64_t
#define KESTRIN_ARRAY_TYPE_float float
#define KESTRIN_ARRAY_TYPE_double double

// One wrapper: its class (for the self check), the C++ class and operation it
// calls, and the script name of the function.
#define KESTRIN_ARRAY_WRAPPER(WRAPPER, KIND, CLASS, CXX, TEMPLATE, OP, NAME) \
	int WRAPPER(lua_State *tolua_S) { \
		return TEMPLATE<CXX, KESTRIN_ARRAY_TYPE_##KIND, &CXX::OP>(tolua_S, #CLASS, NAME); \
	}

// KIND is pasted into names and turned into text: uint16 gives add_uint16_array, the script name
// "add_uint16_array" and, through KESTRIN_ARRAY_TYPE_uint16, the element type uint16_t. The Lua__
// classes are bound to the operations prefixed with their base class's name.
#define KESTRIN_DEFINE_ARRAYS(KIND) \
	KESTRIN_ARRAY_WRAPPER(tolua_kestrin_Serializer_add_##KIND##_array00, KIND, Serializer, Serializer, add_array, \
			add_##KIND##_array, "add_" #KIND "_array") \
	KESTRIN_ARRAY_WRAPPER(tolua_kestrin_Serializer_File_add_##KIND##_array00, KIND, Serializer_File, Serializer_File, \
			add_array, add_##KIND##_array, "add_" #KIND "_array") \
	KESTRIN_ARRAY_WRAPPER(tolua_kestrin_Lua__Serializer_File_Serializer_File__add_##KIND##_array00, KIND, \
			Lua__Serializer_File, Lua__Serializer_File, add_array, Serializer_File__add_##KIND##_array, \
			"Serializer_File__add_" #KIND "_array") \
	KESTRIN_ARRAY_WRAPPER(tolua_kestrin_Deserializer_get_##KIND##_array00, KIND, Deserializer, Deserializer, get_array, \
			get_##KIND##_array, "get_" #KIND "_array") \
	KESTRIN_ARRAY_WRAPPER(tolua_kestrin_Deserializer_File_get_##KIND##_array00, KIND, Deserializer_File, \
			Deserializer_File, get_array, get_##KIND##_array, "get_" #KIND "_array") \
	KESTRIN_ARRAY_WRAPPER(tolua_kestrin_Lua__Deserializer_File_Deserializer_File__get_##KIND##_array00, KIND, \
			Lua__Deserializer_File, Lua__Deserializer_File, get_array, Deserializer_File__get_##KIND##_array, \
			"Deserializer_File__get_" #KIND "_array")

// Each kind in the list becomes six wrappers and needs its own KESTRIN_ARRAY_TYPE_ macro above, or
// the expansion does not compile.
KESTRIN_ARRAY_KINDS(KESTRIN_DEFINE_ARRAYS)

// Constructors ---------------------------------------------------------------------

KESTRIN_KEEPING_CONSTRUCTORS(Serializer_File, FileAccess)
KESTRIN_KEEPING_CONSTRUCTORS(Deserializer_File, FileAccess)
KESTRIN_KEEPING_CONSTRUCTORS(Lua__Serializer_File, FileAccess)
KESTRIN_KEEPING_CONSTRUCTORS(Lua__Deserializer_File, FileAccess)
