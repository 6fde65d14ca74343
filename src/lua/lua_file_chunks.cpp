// dofile and loadfile: Lua 5.1's own, with a byte order mark at the start of the file skipped.
#include "lua/lua_file_chunks.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

namespace {

// What the reader works on while lua_load runs.
struct FileChunk {
	FILE *file = nullptr;
	// The "#" line was skipped: its line end is given back, so line numbers stay.
	bool extra_line = false;
	// Bytes read while looking for a byte order mark that were not one: the
	// chunk's own, given to the parser first.
	char prefix[3];
	size_t prefix_length = 0;
	char buffer[LUAL_BUFFERSIZE];
};

const char *read_piece(lua_State *L, void *p_data, size_t *r_size) {
	(void)L;
	FileChunk *chunk = static_cast<FileChunk *>(p_data);
	if (chunk->extra_line) {
		chunk->extra_line = false;
		*r_size = 1;
		return "\n";
	}
	if (chunk->prefix_length > 0) {
		*r_size = chunk->prefix_length;
		chunk->prefix_length = 0;
		return chunk->prefix;
	}
	if (feof(chunk->file)) {
		return nullptr;
	}
	*r_size = fread(chunk->buffer, 1, sizeof(chunk->buffer), chunk->file);
	return *r_size > 0 ? chunk->buffer : nullptr;
}

int file_error(lua_State *L, const char *p_what, int p_name_index) {
	const char *reason = strerror(errno);
	const char *name = lua_tostring(L, p_name_index) + 1; // past the "@" or "="
	lua_pushfstring(L, "cannot %s %s: %s", p_what, name, reason);
	lua_remove(L, p_name_index);
	return LUA_ERRFILE;
}

// The first character after a byte order mark, or after the bytes that began
// like one (kept in the prefix), or the file's first when it has neither.
int skip_byte_order_mark(FileChunk *p_chunk) {
	static const unsigned char MARK[3] = { 0xEF, 0xBB, 0xBF };
	p_chunk->prefix_length = 0;
	for (unsigned char expected : MARK) {
		int c = getc(p_chunk->file);
		if (c != (int)expected) {
			return c;
		}
		p_chunk->prefix[p_chunk->prefix_length++] = (char)c;
	}
	p_chunk->prefix_length = 0;
	return getc(p_chunk->file);
}

// luaL_loadfile with the byte order mark skipped: the same status, and the
// chunk or the message left on the stack.
int lua_load_file_chunk(lua_State *L, const char *p_filename) {
	FileChunk chunk;
	int name_index = lua_gettop(L) + 1;
	if (!p_filename) {
		lua_pushliteral(L, "=stdin");
		chunk.file = stdin;
	} else {
		lua_pushfstring(L, "@%s", p_filename);
		chunk.file = fopen(p_filename, "r");
		if (!chunk.file) {
			return file_error(L, "open", name_index);
		}
	}
	int c = skip_byte_order_mark(&chunk);
	// Bytes that only began like a mark are the chunk's first: neither a "#"
	// line nor a binary chunk follows them.
	if (chunk.prefix_length == 0) {
		if (c == '#') { // an executable script's first line
			chunk.extra_line = true;
			while ((c = getc(chunk.file)) != EOF && c != '\n') {
			}
			if (c == '\n') {
				c = getc(chunk.file);
			}
		}
		if (c == LUA_SIGNATURE[0] && p_filename) {
			chunk.file = freopen(p_filename, "rb", chunk.file);
			if (!chunk.file) {
				return file_error(L, "reopen", name_index);
			}
			// Past what precedes the signature (the mark, a "#" line).
			while ((c = getc(chunk.file)) != EOF && c != LUA_SIGNATURE[0]) {
			}
			chunk.extra_line = false;
		}
	}
	ungetc(c, chunk.file);
	int status = lua_load(L, read_piece, &chunk, lua_tostring(L, -1));
	int read_failed = ferror(chunk.file);
	if (p_filename) {
		fclose(chunk.file);
	}
	if (read_failed) {
		lua_settop(L, name_index); // what lua_load left is dropped
		return file_error(L, "read", name_index);
	}
	lua_remove(L, name_index);
	return status;
}

int load_results(lua_State *L, int p_status) {
	if (p_status == 0) {
		return 1;
	}
	lua_pushnil(L);
	lua_insert(L, -2); // nil, then the message
	return 2;
}

int loadfile(lua_State *L) {
	const char *name = luaL_optstring(L, 1, nullptr);
	return load_results(L, lua_load_file_chunk(L, name));
}

int dofile(lua_State *L) {
	const char *name = luaL_optstring(L, 1, nullptr);
	int top = lua_gettop(L);
	if (lua_load_file_chunk(L, name) != 0) {
		lua_error(L);
	}
	lua_call(L, 0, LUA_MULTRET);
	return lua_gettop(L) - top;
}

} // namespace

void lua_open_file_chunks(lua_State *L) {
	lua_pushcfunction(L, dofile);
	lua_setfield(L, LUA_GLOBALSINDEX, "dofile");
	lua_pushcfunction(L, loadfile);
	lua_setfield(L, LUA_GLOBALSINDEX, "loadfile");
}
