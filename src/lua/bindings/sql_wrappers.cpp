// The SQL client and SQL object database script functions written by hand: values bound from a Lua table, blobs from strings or tables, databases that keep their client alive.
#include "lua/bindings/sql_wrappers.h"

#include "fileio/iapi_db_sql.h"
#include "fileio/sql_client_sqlite.h"
#include "hook_classes.h"
#include "lua/bindings/wrapper_support.h"

using wrapper_support::array_argument;
using wrapper_support::check_array_arguments;
using wrapper_support::held_length;
using wrapper_support::set_error;

namespace {

// query(statement[, values]).
template <class Self, Error (Self::*Op)(String, const Vector<Variant> &)>
int query(lua_State *L, const char *p_self_type, const char *p_function) {
	tolua_Error err;
	// Argument 3 may be nil, a table or missing: the explicit nil test comes first, and the 1
	// passed to tolua_istable lets the argument be absent.
	if (!tolua_kestrin_isobject(L, 1, p_self_type, TOLUA_KESTRIN_NIL_OK, &err) || !tolua_isstring(L, 2, 0, &err) ||
			!(lua_isnil(L, 3) || tolua_istable(L, 3, 1, &err)) || !tolua_isnoobj(L, 4, &err)) {
		tolua_kestrin_argument_error(L, p_function, &err);
	}
	Self *self = tolua_kestrin_self<Self>(L, p_function);
	int count = lua_istable(L, 3) ? held_length(L, 3) : 0;
	// A first pass that only checks. A bad element raises here, before the String and the Vector
	// below exist, because a Lua error may jump past C++ destructors. With three values and a bad
	// second one, the loop stops at i = 2 and the statement never runs.
	for (int i = 1; i <= count; i++) {
		lua_rawgeti(L, 3, i);
		bool value = tolua_isVariant(L, lua_gettop(L), 0, &err) != 0;
		if (value) {
			tolua_kestrin_check_alive(L, -1, 3); // (named as the table argument)
		}
		// The verdict is kept in a bool so that the element is off the stack before any error is
		// raised.
		lua_pop(L, 1);
		if (!value) {
			set_error(&err, 3, 1, "Variant");
			tolua_kestrin_argument_error(L, p_function, &err);
		}
	}
	// Declared outside the inner block because it must outlive the statement and the values: what
	// it gathers while converting is still needed by raise_refused.
	ToluaKestrinVariants variants;
	{
		String statement = tolua_toString(L, 2, "");
		Vector<Variant> values;
		// The code the script receives when the Vector cannot grow or the conversion is not whole;
		// in both cases Op is not called.
		Error result = ERR_OUT_OF_MEMORY;
		if (values.resize(count) == OK) {
			for (int i = 0; i < count; i++) {
				lua_rawgeti(L, 3, i + 1);
				values.set(i, variants.to(L, lua_gettop(L), nullptr, 3)); // (named as the table argument)
				lua_pop(L, 1);
			}
			if (variants.whole()) {
				result = (self->*Op)(statement, values);
			}
		}
		lua_pushnumber(L, (lua_Number)result);
	}
	// Called only after the block above has destroyed the statement and the values, so an error
	// raised here skips neither destructor. The result code is already on the stack by then.
	variants.raise_refused(L, p_function);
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
		// The block ends the life of the blob before tolua_kestrin_return runs; by then the result
		// is on the Lua stack.
		String blob = (self->*Op)(data, count);
		tolua_pushString(L, blob);
	}
	return tolua_kestrin_return(L, 1);
}

} // namespace

// The SQL client -------------------------------------------------------------------

#define KESTRIN_SQL_WRAPPER(WRAPPER, CLASS, TEMPLATE, OP, NAME) \
	int WRAPPER(lua_State *tolua_S) { \
		return TEMPLATE<CLASS, &CLASS::OP>(tolua_S, #CLASS, NAME); \
	}

// This line expands to a function calling query<SQL_Client, &SQL_Client::query>(tolua_S,
// "SQL_Client", "query"). The class name thus serves both as the C++ type and as the type name
// checked for self.
KESTRIN_SQL_WRAPPER(tolua_kestrin_SQL_Client_query00, SQL_Client, query, query, "query")
KESTRIN_SQL_WRAPPER(tolua_kestrin_SQL_Client_make_blob00, SQL_Client, make_blob, make_blob, "make_blob")
KESTRIN_SQL_WRAPPER(tolua_kestrin_SQL_Client_SQLite_query00, SQL_Client_SQLite, query, query, "query")
KESTRIN_SQL_WRAPPER(tolua_kestrin_SQL_Client_SQLite_make_blob00, SQL_Client_SQLite, make_blob, make_blob, "make_blob")
KESTRIN_SQL_WRAPPER(tolua_kestrin_Lua__SQL_Client_SQLite_SQL_Client_SQLite__query00, Lua__SQL_Client_SQLite, query,
		SQL_Client_SQLite__query, "SQL_Client_SQLite__query")
KESTRIN_SQL_WRAPPER(tolua_kestrin_Lua__SQL_Client_SQLite_SQL_Client_SQLite__make_blob00, Lua__SQL_Client_SQLite,
		make_blob, SQL_Client_SQLite__make_blob, "SQL_Client_SQLite__make_blob")

KESTRIN_KEEPING_CONSTRUCTORS(IAPI_DB_SQL, SQL_Client)
KESTRIN_KEEPING_CONSTRUCTORS(Lua__IAPI_DB_SQL, SQL_Client)
