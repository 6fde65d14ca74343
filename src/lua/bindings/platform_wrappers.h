// The platform script functions written by hand: bytes of files, HTTP and TCP as Lua strings, raw memory only where a script allocated it.
#ifndef PLATFORM_WRAPPERS_H
#define PLATFORM_WRAPPERS_H

#include <lua.hpp>

// The largest joystick axis position a script sees, plus one (positions run
// from -JOY_AXIS_MAX to JOY_AXIS_MAX - 1).
enum {
	JOY_AXIS_MAX = 1024
};

// FileAccess:get_buffer(length) -> the bytes read (at most 16 MiB), as a string;
// FileAccess:store_buffer(bytes [, length]) writes the string's first
// length bytes (all of them by default). The Lua__FileAccess base calls
// FileAccess__get_buffer and FileAccess__store_buffer do the same through the
// engine's own implementation.
#define TOLUA_DISABLE_tolua_kestrin_FileAccess_get_buffer00
#define TOLUA_DISABLE_tolua_kestrin_FileAccess_store_buffer00
#define TOLUA_DISABLE_tolua_kestrin_Lua__FileAccess_FileAccess__get_buffer00
#define TOLUA_DISABLE_tolua_kestrin_Lua__FileAccess_FileAccess__store_buffer00
int tolua_kestrin_FileAccess_get_buffer00(lua_State *L);
int tolua_kestrin_FileAccess_store_buffer00(lua_State *L);
int tolua_kestrin_Lua__FileAccess_FileAccess__get_buffer00(lua_State *L);
int tolua_kestrin_Lua__FileAccess_FileAccess__store_buffer00(lua_State *L);

// HTTPClient:get_data(length) -> count, bytes (nil when the count is -1); at
// most 65536 bytes a call, as for TCP_Client:read. HTTPClient:read(count): at
// most 256 body bytes as a string, nil when the client has no data ready.
#define TOLUA_DISABLE_tolua_kestrin_HTTPClient_get_data00
#define TOLUA_DISABLE_tolua_kestrin_HTTPClient_read00
int tolua_kestrin_HTTPClient_get_data00(lua_State *L);
int tolua_kestrin_HTTPClient_read00(lua_State *L);

// TCP_Client:send_data(bytes, length, blocking) -> count sent;
// TCP_Client:read(length, blocking) -> count, bytes (nil when negative).
#define TOLUA_DISABLE_tolua_kestrin_TCP_Client_send_data00
#define TOLUA_DISABLE_tolua_kestrin_TCP_Client_read00
int tolua_kestrin_TCP_Client_send_data00(lua_State *L);
int tolua_kestrin_TCP_Client_read00(lua_State *L);

// Raw static memory: a block a script allocates is recorded with the pool
// that made it, and only such a block can be reallocated or freed from a
// script (through the same pool). The installed allocator cannot be deleted,
// and a script pool cannot be constructed: its construction would make it the
// allocator of the whole process.
#define TOLUA_DISABLE_tolua_kestrin_Memory_alloc_static00
#define TOLUA_DISABLE_tolua_kestrin_Memory_calloc_static00
#define TOLUA_DISABLE_tolua_kestrin_Memory_realloc_static00
#define TOLUA_DISABLE_tolua_kestrin_Memory_free_static00
#define TOLUA_DISABLE_tolua_kestrin_MemoryPoolStatic_alloc00
#define TOLUA_DISABLE_tolua_kestrin_MemoryPoolStatic_realloc00
#define TOLUA_DISABLE_tolua_kestrin_MemoryPoolStatic_free00
#define TOLUA_DISABLE_tolua_kestrin_MemoryPoolStatic_delete00
#define TOLUA_DISABLE_tolua_kestrin_Lua__MemoryPoolStatic_new00
#define TOLUA_DISABLE_tolua_kestrin_Lua__MemoryPoolStatic_new00_local
int tolua_kestrin_Memory_alloc_static00(lua_State *L);
int tolua_kestrin_Memory_calloc_static00(lua_State *L);
int tolua_kestrin_Memory_realloc_static00(lua_State *L);
int tolua_kestrin_Memory_free_static00(lua_State *L);
int tolua_kestrin_MemoryPoolStatic_alloc00(lua_State *L);
int tolua_kestrin_MemoryPoolStatic_realloc00(lua_State *L);
int tolua_kestrin_MemoryPoolStatic_free00(lua_State *L);
int tolua_kestrin_MemoryPoolStatic_delete00(lua_State *L);
int tolua_kestrin_Lua__MemoryPoolStatic_new00(lua_State *L);
int tolua_kestrin_Lua__MemoryPoolStatic_new00_local(lua_State *L);

#endif
