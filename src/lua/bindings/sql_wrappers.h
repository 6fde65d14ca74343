// The SQL client and SQL object database script functions written by hand: their generated wrappers are switched off here.
#ifndef SQL_WRAPPERS_H
#define SQL_WRAPPERS_H

#include <lua.hpp>

// SQL_Client:query(statement[, values]): the values a table (1 to n) of
// anything a Variant holds, bound in order; Variant() binds NULL.
// make_blob(data, length): the bytes of a string or a table, the length cut
// to what it holds. The same for the SQLite client and its base calls.
#define TOLUA_DISABLE_tolua_kestrin_SQL_Client_query00
#define TOLUA_DISABLE_tolua_kestrin_SQL_Client_make_blob00
#define TOLUA_DISABLE_tolua_kestrin_SQL_Client_SQLite_query00
#define TOLUA_DISABLE_tolua_kestrin_SQL_Client_SQLite_make_blob00
#define TOLUA_DISABLE_tolua_kestrin_Lua__SQL_Client_SQLite_SQL_Client_SQLite__query00
#define TOLUA_DISABLE_tolua_kestrin_Lua__SQL_Client_SQLite_SQL_Client_SQLite__make_blob00
int tolua_kestrin_SQL_Client_query00(lua_State *tolua_S);
int tolua_kestrin_SQL_Client_make_blob00(lua_State *tolua_S);
int tolua_kestrin_SQL_Client_SQLite_query00(lua_State *tolua_S);
int tolua_kestrin_SQL_Client_SQLite_make_blob00(lua_State *tolua_S);
int tolua_kestrin_Lua__SQL_Client_SQLite_SQL_Client_SQLite__query00(lua_State *tolua_S);
int tolua_kestrin_Lua__SQL_Client_SQLite_SQL_Client_SQLite__make_blob00(lua_State *tolua_S);

// The SQL object database's constructors: the new database's Lua value keeps
// its client's Lua value alive, so that the collector never frees it first.
int tolua_kestrin_IAPI_DB_SQL_new00(lua_State *tolua_S);
int tolua_kestrin_IAPI_DB_SQL_new00_local(lua_State *tolua_S);
int tolua_kestrin_Lua__IAPI_DB_SQL_new00(lua_State *tolua_S);
int tolua_kestrin_Lua__IAPI_DB_SQL_new00_local(lua_State *tolua_S);
#define TOLUA_DISABLE_tolua_kestrin_IAPI_DB_SQL_new00
#define TOLUA_DISABLE_tolua_kestrin_IAPI_DB_SQL_new00_local
#define TOLUA_DISABLE_tolua_kestrin_Lua__IAPI_DB_SQL_new00
#define TOLUA_DISABLE_tolua_kestrin_Lua__IAPI_DB_SQL_new00_local

#endif
