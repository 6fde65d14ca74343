// The platform script functions written by hand: argument checks and errors as the generated wrappers make them, bytes as Lua strings, raw static memory recorded with its pool.
#include "lua/bindings/platform_wrappers.h"

#include "hook_classes.h"
#include "lua/bindings/wrapper_support.h"
#include "os/file_access.h"
#include "os/http_client.h"
#include "os/memory.h"
#include "os/tcp_client.h"

using wrapper_support::clamped;
using wrapper_support::delete_object;
using wrapper_support::number_to_int;

namespace {

enum {
	// The most bytes one read hands a script from a file, a socket or an HTTP
	// body; a larger request reads this many.
	FILE_BUFFER_MAX = 16 * 1024 * 1024,
	NET_BUFFER_MAX = 65536,
	HTTP_READ_MAX = 256,
};

// The registry table of the raw blocks scripts allocated: block -> its pool.
const char *const SCRIPT_BLOCKS = "kestrin_script_blocks";

// The argument error of a function whose argument 2 is a byte string: a nil
// there (which tolua++ takes for a string) is reported as the missing string.
int bytes_argument_error(lua_State *L, const char *p_function, tolua_Error *p_error) {
	if (lua_isnil(L, 2)) {
		p_error->index = 2;
		p_error->array = 0;
		p_error->type = "string";
	}
	return tolua_kestrin_argument_error(L, p_function, p_error);
}

// The bytes of the string at the index; r_limit gets their count, at most
// the largest int.
const char *string_bytes(lua_State *L, int p_index, int *r_limit) {
	size_t size = 0;
	const char *bytes = lua_tolstring(L, p_index, &size);
	*r_limit = size > (size_t)0x7FFFFFFF ? 0x7FFFFFFF : (int)size;
	return bytes;
}

uint32_t clamped_size(lua_Number p_value) {
	if (!(p_value > 0)) {
		return 0;
	}
	if (p_value >= 4294967295.0) {
		return 0xFFFFFFFFu;
	}
	return (uint32_t)p_value;
}

// The bytes of a buffer as a string; nil for a negative count.
void push_bytes(lua_State *L, const uint8_t *p_bytes, int p_count, int p_room) {
	if (p_count < 0) {
		lua_pushnil(L);
		return;
	}
	if (p_count > p_room) {
		p_count = p_room;
	}
	lua_pushlstring(L, p_count ? (const char *)p_bytes : "", (size_t)p_count);
}

// Room for a transfer; null (and nothing to free) for zero bytes.
uint8_t *transfer_buffer(int p_bytes) {
	if (p_bytes <= 0) {
		return nullptr;
	}
	return (uint8_t *)Memory::alloc_static((uint32_t)p_bytes, "script transfer");
}

void free_transfer_buffer(uint8_t *p_buffer) {
	if (p_buffer) {
		Memory::free_static(p_buffer);
	}
}

// A read of at most p_length bytes (already limited) through
// p_read(buffer): the count and the bytes (nil when the count is negative),
// or -1 and nil when there is no room for them.
template <class Read>
int read_bytes(lua_State *L, int p_length, Read p_read) {
	uint8_t room[1];
	uint8_t *buffer = p_length ? transfer_buffer(p_length) : room;
	if (!buffer) {
		lua_pushnumber(L, -1);
		lua_pushnil(L);
		return tolua_kestrin_return(L, 2);
	}
	int got = p_read(buffer);
	lua_pushnumber(L, got);
	push_bytes(L, buffer, got, p_length);
	if (buffer != room) {
		free_transfer_buffer(buffer);
	}
	return tolua_kestrin_return(L, 2);
}

// Script blocks --------------------------------------------------------------------

void push_block_table(lua_State *L) {
	lua_getfield(L, LUA_REGISTRYINDEX, SCRIPT_BLOCKS);
	if (lua_istable(L, -1)) {
		return;
	}
	lua_pop(L, 1);
	lua_newtable(L);
	lua_pushvalue(L, -1);
	lua_setfield(L, LUA_REGISTRYINDEX, SCRIPT_BLOCKS);
}

void record_block(lua_State *L, void *p_block, void *p_pool) {
	if (!p_block) {
		return;
	}
	push_block_table(L);
	lua_pushlightuserdata(L, p_block);
	lua_pushlightuserdata(L, p_pool);
	lua_rawset(L, -3);
	lua_pop(L, 1);
}

// Records a block a script got through the pool and returns it (nil for none).
int push_block(lua_State *L, void *p_block, void *p_pool) {
	record_block(L, p_block, p_pool);
	if (p_block) {
		lua_pushlightuserdata(L, p_block);
	} else {
		lua_pushnil(L);
	}
	return tolua_kestrin_return(L, 1);
}

void forget_block(lua_State *L, void *p_block) {
	push_block_table(L);
	lua_pushlightuserdata(L, p_block);
	lua_pushnil(L);
	lua_rawset(L, -3);
	lua_pop(L, 1);
}

// True when a script allocated the block through the pool.
bool is_script_block(lua_State *L, void *p_block, void *p_pool) {
	push_block_table(L);
	lua_pushlightuserdata(L, p_block);
	lua_rawget(L, -2);
	bool known = lua_touserdata(L, -1) == p_pool && p_pool != nullptr;
	lua_pop(L, 2);
	return known;
}

// The argument error of a block that no script allocated through the pool.
int foreign_block_error(lua_State *L, const char *p_function, int p_index) {
	tolua_Error err;
	err.index = p_index;
	err.array = 0;
	err.type = "a block the pool allocated for a script";
	return tolua_kestrin_argument_error(L, p_function, &err);
}

// A block's description lives as long as the state: pools may keep the pointer.
const char *description(lua_State *L, int p_index) {
	if (lua_type(L, p_index) != LUA_TSTRING) {
		return "";
	}
	return tolua_hook_cstring(L, p_index);
}

void *pool_key(MemoryPoolStatic *p_pool) {
	return (void *)p_pool;
}

// realloc and free of a script block through a pool (the installed one when
// p_pool is null): the shared steps of the Memory and MemoryPoolStatic forms.
int realloc_block(lua_State *L, const char *p_function, MemoryPoolStatic *p_pool, int p_block, int p_bytes) {
	void *block = lua_touserdata(L, p_block);
	MemoryPoolStatic *pool = p_pool ? p_pool : MemoryPoolStatic::get_singleton();
	if (block && !is_script_block(L, block, pool_key(pool))) {
		return foreign_block_error(L, p_function, p_block);
	}
	uint32_t bytes = clamped_size(lua_tonumber(L, p_bytes));
	void *result = p_pool ? p_pool->realloc(block, bytes) : Memory::realloc_static(block, bytes);
	if (block && (result || bytes == 0)) {
		forget_block(L, block); // moved, or freed by a size of 0
	}
	return push_block(L, result, pool_key(pool));
}

int free_block(lua_State *L, const char *p_function, MemoryPoolStatic *p_pool, int p_block) {
	void *block = lua_touserdata(L, p_block);
	MemoryPoolStatic *pool = p_pool ? p_pool : MemoryPoolStatic::get_singleton();
	if (block && !is_script_block(L, block, pool_key(pool))) {
		return foreign_block_error(L, p_function, p_block);
	}
	if (block) {
		forget_block(L, block);
	}
	if (p_pool) {
		p_pool->free(block);
	} else {
		Memory::free_static(block);
	}
	return tolua_kestrin_return(L, 0);
}

// Byte buffers of files ------------------------------------------------------------

int file_get_buffer(lua_State *L, const char *p_type, const char *p_function, bool p_engine_own) {
	tolua_Error err;
	if (!tolua_kestrin_isobject(L, 1, p_type, TOLUA_KESTRIN_NIL_OK, &err) || !tolua_isnumber(L, 2, 0, &err) || !tolua_isnoobj(L, 3, &err)) {
		return tolua_kestrin_argument_error(L, p_function, &err);
	}
	FileAccess *self = tolua_kestrin_self<FileAccess>(L, p_function);
	int length = clamped(lua_tonumber(L, 2), 0, FILE_BUFFER_MAX);
	uint8_t *buffer = transfer_buffer(length);
	if (length > 0 && !buffer) {
		lua_pushnil(L);
		return tolua_kestrin_return(L, 1);
	}
	if (p_engine_own) {
		self->FileAccess::get_buffer(buffer, length);
	} else {
		self->get_buffer(buffer, length);
	}
	push_bytes(L, buffer, length, length);
	free_transfer_buffer(buffer);
	return tolua_kestrin_return(L, 1);
}

int file_store_buffer(lua_State *L, const char *p_type, const char *p_function, bool p_engine_own) {
	tolua_Error err;
	if (!tolua_kestrin_isobject(L, 1, p_type, TOLUA_KESTRIN_NIL_OK, &err) || !tolua_isstring(L, 2, 0, &err) || lua_isnil(L, 2) ||
			!tolua_isnumber(L, 3, 1, &err) || !tolua_isnoobj(L, 4, &err)) {
		return bytes_argument_error(L, p_function, &err);
	}
	FileAccess *self = tolua_kestrin_self<FileAccess>(L, p_function);
	int limit = 0;
	const char *bytes = string_bytes(L, 2, &limit);
	int length = lua_isnumber(L, 3) ? clamped(lua_tonumber(L, 3), -1, limit) : -1;
	if (length < 0) {
		length = limit;
	}
	if (p_engine_own) {
		self->FileAccess::store_buffer((const uint8_t *)bytes, length);
	} else {
		self->store_buffer((const uint8_t *)bytes, length);
	}
	return tolua_kestrin_return(L, 0);
}

} // namespace

// Files --------------------------------------------------------------------------------

int tolua_kestrin_FileAccess_get_buffer00(lua_State *L) {
	return file_get_buffer(L, "FileAccess", "get_buffer", false);
}

int tolua_kestrin_FileAccess_store_buffer00(lua_State *L) {
	return file_store_buffer(L, "FileAccess", "store_buffer", false);
}

int tolua_kestrin_Lua__FileAccess_FileAccess__get_buffer00(lua_State *L) {
	return file_get_buffer(L, "Lua__FileAccess", "FileAccess__get_buffer", true);
}

int tolua_kestrin_Lua__FileAccess_FileAccess__store_buffer00(lua_State *L) {
	return file_store_buffer(L, "Lua__FileAccess", "FileAccess__store_buffer", true);
}

// HTTP and TCP ---------------------------------------------------------------------------

int tolua_kestrin_HTTPClient_get_data00(lua_State *L) {
	tolua_Error err;
	if (!tolua_kestrin_isobject(L, 1, "HTTPClient", TOLUA_KESTRIN_NIL_OK, &err) || !tolua_isnumber(L, 2, 0, &err) || !tolua_isnoobj(L, 3, &err)) {
		return tolua_kestrin_argument_error(L, "get_data", &err);
	}
	HTTPClient *self = tolua_kestrin_self<HTTPClient>(L, "get_data");
	int length = clamped(lua_tonumber(L, 2), 0, NET_BUFFER_MAX);
	return read_bytes(L, length, [&](uint8_t *p_buffer) { return self->get_data(p_buffer, length); });
}

int tolua_kestrin_HTTPClient_read00(lua_State *L) {
	tolua_Error err;
	if (!tolua_kestrin_isobject(L, 1, "HTTPClient", TOLUA_KESTRIN_NIL_OK, &err) || !tolua_isnumber(L, 2, 0, &err) || !tolua_isnoobj(L, 3, &err)) {
		return tolua_kestrin_argument_error(L, "read", &err);
	}
	HTTPClient *self = tolua_kestrin_self<HTTPClient>(L, "read");
	int count = number_to_int(tolua_tonumber(L, 2, 0));
	if (count > HTTP_READ_MAX) {
		count = HTTP_READ_MAX;
	}
	if (count < 0) {
		count = 0;
	}
	uint8_t buffer[HTTP_READ_MAX];
	int got = self->get_data(buffer, count);
	if (got < 0) {
		lua_pushnil(L);
	} else {
		lua_pushlstring(L, (const char *)buffer, (size_t)got);
	}
	return tolua_kestrin_return(L, 1);
}

int tolua_kestrin_TCP_Client_send_data00(lua_State *L) {
	tolua_Error err;
	if (!tolua_kestrin_isobject(L, 1, "TCP_Client", TOLUA_KESTRIN_NIL_OK, &err) || !tolua_isstring(L, 2, 0, &err) || lua_isnil(L, 2) ||
			!tolua_isnumber(L, 3, 0, &err) || !tolua_isboolean(L, 4, 0, &err) || !tolua_isnoobj(L, 5, &err)) {
		return bytes_argument_error(L, "send_data", &err);
	}
	TCP_Client *self = tolua_kestrin_self<TCP_Client>(L, "send_data");
	int limit = 0;
	const char *bytes = string_bytes(L, 2, &limit);
	int length = clamped(lua_tonumber(L, 3), 0, limit);
	bool blocking = lua_toboolean(L, 4) != 0;
	int sent = self->send_data((const uint8_t *)bytes, length, blocking);
	lua_pushnumber(L, sent);
	return tolua_kestrin_return(L, 1);
}

int tolua_kestrin_TCP_Client_read00(lua_State *L) {
	tolua_Error err;
	if (!tolua_kestrin_isobject(L, 1, "TCP_Client", TOLUA_KESTRIN_NIL_OK, &err) || !tolua_isnumber(L, 2, 0, &err) ||
			!tolua_isboolean(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err)) {
		return tolua_kestrin_argument_error(L, "read", &err);
	}
	TCP_Client *self = tolua_kestrin_self<TCP_Client>(L, "read");
	int length = clamped(lua_tonumber(L, 2), 0, NET_BUFFER_MAX);
	bool blocking = lua_toboolean(L, 3) != 0;
	return read_bytes(L, length, [&](uint8_t *p_buffer) { return self->read(p_buffer, length, blocking); });
}

// Raw memory ------------------------------------------------------------------------------

int tolua_kestrin_Memory_alloc_static00(lua_State *L) {
	tolua_Error err;
	if (!tolua_isusertable(L, 1, "Memory", 0, &err) || !tolua_isnumber(L, 2, 0, &err) ||
			!tolua_isstring(L, 3, 1, &err) || !tolua_isnoobj(L, 4, &err)) {
		return tolua_kestrin_argument_error(L, "alloc_static", &err);
	}
	void *block = Memory::alloc_static(clamped_size(lua_tonumber(L, 2)), description(L, 3));
	return push_block(L, block, pool_key(MemoryPoolStatic::get_singleton()));
}

int tolua_kestrin_Memory_calloc_static00(lua_State *L) {
	tolua_Error err;
	if (!tolua_isusertable(L, 1, "Memory", 0, &err) || !tolua_isnumber(L, 2, 0, &err) ||
			!tolua_isnumber(L, 3, 0, &err) || !tolua_isstring(L, 4, 1, &err) || !tolua_isnoobj(L, 5, &err)) {
		return tolua_kestrin_argument_error(L, "calloc_static", &err);
	}
	uint32_t count = clamped_size(lua_tonumber(L, 2));
	uint32_t size = clamped_size(lua_tonumber(L, 3));
	// A product past 32 bits would allocate less than asked: refused.
	void *block = nullptr;
	if ((uint64_t)count * size <= 0xFFFFFFFFull) {
		block = Memory::calloc_static(count, size, description(L, 4));
	}
	return push_block(L, block, pool_key(MemoryPoolStatic::get_singleton()));
}

int tolua_kestrin_Memory_realloc_static00(lua_State *L) {
	tolua_Error err;
	if (!tolua_isusertable(L, 1, "Memory", 0, &err) || !tolua_isuserdata(L, 2, 0, &err) ||
			!tolua_isnumber(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err)) {
		return tolua_kestrin_argument_error(L, "realloc_static", &err);
	}
	return realloc_block(L, "realloc_static", nullptr, 2, 3);
}

int tolua_kestrin_Memory_free_static00(lua_State *L) {
	tolua_Error err;
	if (!tolua_isusertable(L, 1, "Memory", 0, &err) || !tolua_isuserdata(L, 2, 0, &err) || !tolua_isnoobj(L, 3, &err)) {
		return tolua_kestrin_argument_error(L, "free_static", &err);
	}
	return free_block(L, "free_static", nullptr, 2);
}

int tolua_kestrin_MemoryPoolStatic_alloc00(lua_State *L) {
	tolua_Error err;
	if (!tolua_kestrin_isobject(L, 1, "MemoryPoolStatic", TOLUA_KESTRIN_NIL_OK, &err) || !tolua_isnumber(L, 2, 0, &err) ||
			!tolua_isstring(L, 3, 1, &err) || !tolua_isnoobj(L, 4, &err)) {
		return tolua_kestrin_argument_error(L, "alloc", &err);
	}
	MemoryPoolStatic *self = tolua_kestrin_self<MemoryPoolStatic>(L, "alloc");
	void *block = self->alloc(clamped_size(lua_tonumber(L, 2)), description(L, 3));
	return push_block(L, block, pool_key(self));
}

int tolua_kestrin_MemoryPoolStatic_realloc00(lua_State *L) {
	tolua_Error err;
	if (!tolua_kestrin_isobject(L, 1, "MemoryPoolStatic", TOLUA_KESTRIN_NIL_OK, &err) || !tolua_isuserdata(L, 2, 0, &err) ||
			!tolua_isnumber(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err)) {
		return tolua_kestrin_argument_error(L, "realloc", &err);
	}
	MemoryPoolStatic *self = tolua_kestrin_self<MemoryPoolStatic>(L, "realloc");
	return realloc_block(L, "realloc", self, 2, 3);
}

int tolua_kestrin_MemoryPoolStatic_free00(lua_State *L) {
	tolua_Error err;
	if (!tolua_kestrin_isobject(L, 1, "MemoryPoolStatic", TOLUA_KESTRIN_NIL_OK, &err) || !tolua_isuserdata(L, 2, 0, &err) ||
			!tolua_isnoobj(L, 3, &err)) {
		return tolua_kestrin_argument_error(L, "free", &err);
	}
	MemoryPoolStatic *self = tolua_kestrin_self<MemoryPoolStatic>(L, "free");
	return free_block(L, "free", self, 2);
}

int tolua_kestrin_MemoryPoolStatic_delete00(lua_State *L) {
	return delete_object<MemoryPoolStatic>(
			L, "MemoryPoolStatic", [](MemoryPoolStatic *p_pool) { return p_pool == MemoryPoolStatic::get_singleton(); },
			"the installed static memory pool cannot be deleted");
}

namespace {

int refuse_script_pool(lua_State *L) {
	tolua_Error err;
	if (!tolua_isusertable(L, 1, "Lua__MemoryPoolStatic", 0, &err) || !tolua_isnoobj(L, 2, &err)) {
		return tolua_kestrin_argument_error(L, "new", &err);
	}
	tolua_error(L, "a script memory pool cannot be made: it would become the allocator of the whole program", nullptr);
	return 0;
}

} // namespace

int tolua_kestrin_Lua__MemoryPoolStatic_new00(lua_State *L) {
	return refuse_script_pool(L);
}

int tolua_kestrin_Lua__MemoryPoolStatic_new00_local(lua_State *L) {
	return refuse_script_pool(L);
}
