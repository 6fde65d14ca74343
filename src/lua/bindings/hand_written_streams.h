// The script API functions of the byte streams, the SQL client and the SQL object database that are written by hand: their generated wrappers are switched off here.
#ifndef HAND_WRITTEN_STREAMS_H
#define HAND_WRITTEN_STREAMS_H

#include <lua.hpp>

// The array operations. The declared forms pass a pointer and a count, which
// tolua++ would turn into the address of one number; here an add takes a
// table of numbers (bytes also as a string) with the count cut to what it
// holds, and a get takes the count, or a table to fill and the count, reads
// no more than the stream holds and answers the values (bytes as a string
// when no table is given).
#define KESTRIN_ARRAY_KINDS(X) X(uint8) X(uint16) X(uint32) X(uint64) X(float) X(double)

#define KESTRIN_DECLARE_ARRAYS(KIND) \
	int tolua_kestrin_Serializer_add_##KIND##_array00(lua_State *tolua_S); \
	int tolua_kestrin_Serializer_File_add_##KIND##_array00(lua_State *tolua_S); \
	int tolua_kestrin_Lua__Serializer_File_Serializer_File__add_##KIND##_array00(lua_State *tolua_S); \
	int tolua_kestrin_Deserializer_get_##KIND##_array00(lua_State *tolua_S); \
	int tolua_kestrin_Deserializer_File_get_##KIND##_array00(lua_State *tolua_S); \
	int tolua_kestrin_Lua__Deserializer_File_Deserializer_File__get_##KIND##_array00(lua_State *tolua_S);
KESTRIN_ARRAY_KINDS(KESTRIN_DECLARE_ARRAYS)
#undef KESTRIN_DECLARE_ARRAYS

#define TOLUA_DISABLE_tolua_kestrin_Serializer_add_uint8_array00
#define TOLUA_DISABLE_tolua_kestrin_Serializer_add_uint16_array00
#define TOLUA_DISABLE_tolua_kestrin_Serializer_add_uint32_array00
#define TOLUA_DISABLE_tolua_kestrin_Serializer_add_uint64_array00
#define TOLUA_DISABLE_tolua_kestrin_Serializer_add_float_array00
#define TOLUA_DISABLE_tolua_kestrin_Serializer_add_double_array00
#define TOLUA_DISABLE_tolua_kestrin_Serializer_File_add_uint8_array00
#define TOLUA_DISABLE_tolua_kestrin_Serializer_File_add_uint16_array00
#define TOLUA_DISABLE_tolua_kestrin_Serializer_File_add_uint32_array00
#define TOLUA_DISABLE_tolua_kestrin_Serializer_File_add_uint64_array00
#define TOLUA_DISABLE_tolua_kestrin_Serializer_File_add_float_array00
#define TOLUA_DISABLE_tolua_kestrin_Serializer_File_add_double_array00
#define TOLUA_DISABLE_tolua_kestrin_Lua__Serializer_File_Serializer_File__add_uint8_array00
#define TOLUA_DISABLE_tolua_kestrin_Lua__Serializer_File_Serializer_File__add_uint16_array00
#define TOLUA_DISABLE_tolua_kestrin_Lua__Serializer_File_Serializer_File__add_uint32_array00
#define TOLUA_DISABLE_tolua_kestrin_Lua__Serializer_File_Serializer_File__add_uint64_array00
#define TOLUA_DISABLE_tolua_kestrin_Lua__Serializer_File_Serializer_File__add_float_array00
#define TOLUA_DISABLE_tolua_kestrin_Lua__Serializer_File_Serializer_File__add_double_array00
#define TOLUA_DISABLE_tolua_kestrin_Deserializer_get_uint8_array00
#define TOLUA_DISABLE_tolua_kestrin_Deserializer_get_uint16_array00
#define TOLUA_DISABLE_tolua_kestrin_Deserializer_get_uint32_array00
#define TOLUA_DISABLE_tolua_kestrin_Deserializer_get_uint64_array00
#define TOLUA_DISABLE_tolua_kestrin_Deserializer_get_float_array00
#define TOLUA_DISABLE_tolua_kestrin_Deserializer_get_double_array00
#define TOLUA_DISABLE_tolua_kestrin_Deserializer_File_get_uint8_array00
#define TOLUA_DISABLE_tolua_kestrin_Deserializer_File_get_uint16_array00
#define TOLUA_DISABLE_tolua_kestrin_Deserializer_File_get_uint32_array00
#define TOLUA_DISABLE_tolua_kestrin_Deserializer_File_get_uint64_array00
#define TOLUA_DISABLE_tolua_kestrin_Deserializer_File_get_float_array00
#define TOLUA_DISABLE_tolua_kestrin_Deserializer_File_get_double_array00
#define TOLUA_DISABLE_tolua_kestrin_Lua__Deserializer_File_Deserializer_File__get_uint8_array00
#define TOLUA_DISABLE_tolua_kestrin_Lua__Deserializer_File_Deserializer_File__get_uint16_array00
#define TOLUA_DISABLE_tolua_kestrin_Lua__Deserializer_File_Deserializer_File__get_uint32_array00
#define TOLUA_DISABLE_tolua_kestrin_Lua__Deserializer_File_Deserializer_File__get_uint64_array00
#define TOLUA_DISABLE_tolua_kestrin_Lua__Deserializer_File_Deserializer_File__get_float_array00
#define TOLUA_DISABLE_tolua_kestrin_Lua__Deserializer_File_Deserializer_File__get_double_array00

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

// Constructors of objects that keep a pointer to another script object (the
// file a stream reads or writes, the client a database queries): the new
// object's Lua value keeps that object's Lua value alive, so that the
// collector never frees it first.
#define KESTRIN_KEEPING_CLASSES(X) \
	X(Serializer_File) X(Deserializer_File) X(Lua__Serializer_File) X(Lua__Deserializer_File) X(IAPI_DB_SQL) \
	X(Lua__IAPI_DB_SQL)

#define KESTRIN_DECLARE_CONSTRUCTORS(CLASS) \
	int tolua_kestrin_##CLASS##_new00(lua_State *tolua_S); \
	int tolua_kestrin_##CLASS##_new00_local(lua_State *tolua_S);
KESTRIN_KEEPING_CLASSES(KESTRIN_DECLARE_CONSTRUCTORS)
#undef KESTRIN_DECLARE_CONSTRUCTORS

#define TOLUA_DISABLE_tolua_kestrin_Serializer_File_new00
#define TOLUA_DISABLE_tolua_kestrin_Serializer_File_new00_local
#define TOLUA_DISABLE_tolua_kestrin_Deserializer_File_new00
#define TOLUA_DISABLE_tolua_kestrin_Deserializer_File_new00_local
#define TOLUA_DISABLE_tolua_kestrin_Lua__Serializer_File_new00
#define TOLUA_DISABLE_tolua_kestrin_Lua__Serializer_File_new00_local
#define TOLUA_DISABLE_tolua_kestrin_Lua__Deserializer_File_new00
#define TOLUA_DISABLE_tolua_kestrin_Lua__Deserializer_File_new00_local
#define TOLUA_DISABLE_tolua_kestrin_IAPI_DB_SQL_new00
#define TOLUA_DISABLE_tolua_kestrin_IAPI_DB_SQL_new00_local
#define TOLUA_DISABLE_tolua_kestrin_Lua__IAPI_DB_SQL_new00
#define TOLUA_DISABLE_tolua_kestrin_Lua__IAPI_DB_SQL_new00_local

#endif
