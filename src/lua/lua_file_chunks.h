// dofile and loadfile as Lua 5.1's base library gives them, but reading past a UTF-8 byte order mark, as the engine's own chunk reader does.
#ifndef LUA_FILE_CHUNKS_H
#define LUA_FILE_CHUNKS_H

#include <lua.hpp>

// Replaces the globals dofile and loadfile of a state whose base library is
// open. Messages, chunk names ("@path", "=stdin"), the "#" first line, binary
// chunks, standard input without an argument and the results stay those of
// Lua 5.1; only a byte order mark that begins the file is skipped.
void lua_open_file_chunks(lua_State *L);

#endif
