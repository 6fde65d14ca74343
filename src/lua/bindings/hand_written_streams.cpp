// The hand-written script API functions of the byte streams, the SQL client and the SQL object database: arrays from and to Lua values, bound SQL values, constructors that keep their file or client alive.
#include "lua/bindings/hand_written_streams.h"

#include <limits.h>
#include <string.h>

#include "fileio/deserializer_file.h"
#include "fileio/iapi_db_sql.h"
#include "fileio/serializer_file.h"
#include "fileio/sql_client_sqlite.h"
#include "hook_classes.h"
#include "lua/bindings/array_bridge.h"

namespace {

// Every check below only reads the stack; the raises happen before any C++
// object exists, and scratch room is Lua memory, so a raise leaks nothing.

void set_error(tolua_Error *r_error, int p_index, int p_array, const char *p_type) {
	r_error->index = p_index;
	r_error->array = p_array;
	r_error->type = p_type;
}

// Elements the Lua value at p_index holds: a string's bytes or a table's length.
int held_length(lua_State *L, int p_index) {
	size_t n = lua_objlen(L, p_index);
	return n > (size_t)INT_MAX ? INT_MAX : (int)n;
}

// The count asked for, cut to 0 … p_limit (NaN and negative give 0).
int cut_count(lua_State *L, int p_index, int p_limit) {
	double wanted = lua_tonumber(L, p_index);
	if (!(wanted > 0)) {
		return 0;
	}
	return wanted < (double)p_limit ? (int)wanted : p_limit;
}

// True when elements 1 … p_count of the table are numbers; else the record
// names the table in tolua++'s array form.
bool numbers_in(lua_State *L, int p_table, int p_count, tolua_Error *r_error) {
	for (int i = 1; i <= p_count; i++) {
		lua_rawgeti(L, p_table, i);
		bool number = lua_isnumber(L, -1) != 0;
		lua_pop(L, 1);
		if (!number) {
			set_error(r_error, p_table, 1, "number");
			return false;
		}
	}
	return true;
}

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
	if (!tolua_isusertype(L, 1, p_self_type, 0, &err)) {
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

// add_<kind>_array(values, count).
template <class Self, class T, void (Self::*Op)(const T *, int)>
int add_array(lua_State *L, const char *p_self_type, const char *p_function) {
	check_array_arguments<T>(L, p_self_type, p_function);
	Self *self = tolua_kestrin_self<Self>(L, p_function);
	int count = 0;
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
	bool into_table = lua_istable(L, 2);
	int count_at = into_table ? 3 : 2;
	if (!tolua_isusertype(L, 1, p_self_type, 0, &err) || !tolua_isnumber(L, count_at, 0, &err) ||
			!tolua_isnoobj(L, count_at + 1, &err)) {
		tolua_kestrin_argument_error(L, p_function, &err);
	}
	Self *self = tolua_kestrin_self<Self>(L, p_function);
	int count = cut_count(L, count_at, INT_MAX);
	if (count > 0 && !self->can_read((uint64_t)count * sizeof(T))) {
		count = 0;
	}
	T *room = nullptr;
	if (count > 0) {
		room = (T *)lua_newuserdata(L, sizeof(T) * (size_t)count);
		memset(room, 0, sizeof(T) * (size_t)count);
		(self->*Op)(room, count);
	}
	if (into_table) {
		for (int i = 0; i < count; i++) {
			lua_pushnumber(L, (lua_Number)room[i]);
			lua_rawseti(L, 2, i + 1);
		}
		lua_pushvalue(L, 2);
	} else {
		tolua_hook_push_array<T>(L, room, count);
	}
	return tolua_kestrin_return(L, 1);
}

// query(statement[, values]).
template <class Self, Error (Self::*Op)(String, const Vector<Variant> &)>
int query(lua_State *L, const char *p_self_type, const char *p_function) {
	tolua_Error err;
	if (!tolua_isusertype(L, 1, p_self_type, 0, &err) || !tolua_isstring(L, 2, 0, &err) ||
			!(lua_isnil(L, 3) || tolua_istable(L, 3, 1, &err)) || !tolua_isnoobj(L, 4, &err)) {
		tolua_kestrin_argument_error(L, p_function, &err);
	}
	Self *self = tolua_kestrin_self<Self>(L, p_function);
	int count = lua_istable(L, 3) ? held_length(L, 3) : 0;
	for (int i = 1; i <= count; i++) {
		lua_rawgeti(L, 3, i);
		bool value = tolua_isVariant(L, lua_gettop(L), 0, &err) != 0;
		lua_pop(L, 1);
		if (!value) {
			set_error(&err, 3, 1, "Variant");
			tolua_kestrin_argument_error(L, p_function, &err);
		}
	}
	{
		String statement = tolua_toString(L, 2, "");
		Vector<Variant> values;
		Error result = ERR_OUT_OF_MEMORY;
		if (values.resize(count) == OK) {
			for (int i = 0; i < count; i++) {
				lua_rawgeti(L, 3, i + 1);
				values.set(i, tolua_toVariant(L, lua_gettop(L)));
				lua_pop(L, 1);
			}
			result = (self->*Op)(statement, values);
		}
		lua_pushnumber(L, (lua_Number)result);
	}
	return tolua_kestrin_return(L, 1);
}

// make_blob(data, length): the bytes of a string or a table.
template <class Self, String (Self::*Op)(const uint8_t *, int)>
int make_blob(lua_State *L, const char *p_self_type, const char *p_function) {
	check_array_arguments<uint8_t>(L, p_self_type, p_function);
	Self *self = tolua_kestrin_self<Self>(L, p_function);
	int count = 0;
	const uint8_t *data = array_argument<uint8_t>(L, p_function, &count);
	{
		String blob = (self->*Op)(data, count);
		tolua_pushString(L, blob);
	}
	return tolua_kestrin_return(L, 1);
}

// new / new_local(object): the class's constructor with the object at
// argument 2 (nil passes: the engine reports it and the object does nothing).
template <class T, class Arg>
int construct_keeping(lua_State *L, const char *p_class, const char *p_arg_type, bool p_owned) {
	tolua_Error err;
	if (!tolua_isusertable(L, 1, p_class, 0, &err) || !tolua_isusertype(L, 2, p_arg_type, 0, &err) ||
			!tolua_isnoobj(L, 3, &err)) {
		tolua_kestrin_argument_error(L, "new", &err);
	}
	Arg *arg = (Arg *)tolua_tousertype(L, 2, 0);
	T *object = memnew(T(arg));
	if (!object) {
		lua_pushnil(L);
		return 1;
	}
	tolua_pushusertype(L, (void *)object, p_class);
	if (p_owned) {
		tolua_register_gc(L, lua_gettop(L));
	}
	// (kept: the object cannot be collected or deleted while this one lives)
	tolua_kestrin_keep(L, lua_gettop(L), 2, "new:object");
	return tolua_kestrin_return(L, 1);
}

} // namespace

void tolua_hook_push_variants(lua_State *L, const Vector<Variant> &p_values) {
	lua_createtable(L, p_values.size(), 0);
	for (int i = 0; i < p_values.size(); i++) {
		tolua_pushVariant(L, p_values[i]);
		lua_rawseti(L, -2, i + 1);
	}
}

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

KESTRIN_ARRAY_KINDS(KESTRIN_DEFINE_ARRAYS)

// The SQL client -------------------------------------------------------------------

#define KESTRIN_SQL_WRAPPER(WRAPPER, CLASS, TEMPLATE, OP, NAME) \
	int WRAPPER(lua_State *tolua_S) { \
		return TEMPLATE<CLASS, &CLASS::OP>(tolua_S, #CLASS, NAME); \
	}

KESTRIN_SQL_WRAPPER(tolua_kestrin_SQL_Client_query00, SQL_Client, query, query, "query")
KESTRIN_SQL_WRAPPER(tolua_kestrin_SQL_Client_make_blob00, SQL_Client, make_blob, make_blob, "make_blob")
KESTRIN_SQL_WRAPPER(tolua_kestrin_SQL_Client_SQLite_query00, SQL_Client_SQLite, query, query, "query")
KESTRIN_SQL_WRAPPER(tolua_kestrin_SQL_Client_SQLite_make_blob00, SQL_Client_SQLite, make_blob, make_blob, "make_blob")
KESTRIN_SQL_WRAPPER(tolua_kestrin_Lua__SQL_Client_SQLite_SQL_Client_SQLite__query00, Lua__SQL_Client_SQLite, query,
		SQL_Client_SQLite__query, "SQL_Client_SQLite__query")
KESTRIN_SQL_WRAPPER(tolua_kestrin_Lua__SQL_Client_SQLite_SQL_Client_SQLite__make_blob00, Lua__SQL_Client_SQLite,
		make_blob, SQL_Client_SQLite__make_blob, "SQL_Client_SQLite__make_blob")

// Constructors ---------------------------------------------------------------------

#define KESTRIN_CONSTRUCTORS(CLASS, ARG) \
	int tolua_kestrin_##CLASS##_new00(lua_State *tolua_S) { \
		return construct_keeping<CLASS, ARG>(tolua_S, #CLASS, #ARG, false); \
	} \
	int tolua_kestrin_##CLASS##_new00_local(lua_State *tolua_S) { \
		return construct_keeping<CLASS, ARG>(tolua_S, #CLASS, #ARG, true); \
	}

KESTRIN_CONSTRUCTORS(Serializer_File, FileAccess)
KESTRIN_CONSTRUCTORS(Deserializer_File, FileAccess)
KESTRIN_CONSTRUCTORS(Lua__Serializer_File, FileAccess)
KESTRIN_CONSTRUCTORS(Lua__Deserializer_File, FileAccess)
KESTRIN_CONSTRUCTORS(IAPI_DB_SQL, SQL_Client)
KESTRIN_CONSTRUCTORS(Lua__IAPI_DB_SQL, SQL_Client)
