// The Lua chunks that ship inside the executable: the class library and the global functions.
#ifndef LUA_EMBEDDED_CHUNKS_H
#define LUA_EMBEDDED_CHUNKS_H

// Made at build time from lua/class.lua and lua/globals.lua, byte for byte.
extern const unsigned char lua_chunk_class[];
extern const unsigned int lua_chunk_class_size;
extern const unsigned char lua_chunk_globals[];
extern const unsigned int lua_chunk_globals_size;

#endif
