// The checksum script functions written by hand: the bytes of a Lua string and a digest's 16 bytes.
#ifndef PERSISTENCE_WRAPPERS_H
#define PERSISTENCE_WRAPPERS_H

#include <lua.hpp>

// MD5Checksum: compute(data, length) reads the bytes of a Lua string, the
// length cut to the string's (the declared pointer form would read past a
// single number); a digest's "digest" is its 16 bytes as a string, assigned
// from a string of exactly 16 bytes; ".const _userdata" gives the bytes'
// address as a light userdata.
#define TOLUA_DISABLE_tolua_kestrin_MD5Checksum_compute01
#define TOLUA_DISABLE_tolua_get_MD5Checksum__Digest_digest
#define TOLUA_DISABLE_tolua_set_MD5Checksum__Digest_digest
#define TOLUA_DISABLE_tolua_kestrin_MD5Checksum_Digest__const__userdata00
int tolua_kestrin_MD5Checksum_compute01(lua_State *tolua_S);
int tolua_get_MD5Checksum__Digest_digest(lua_State *tolua_S);
int tolua_set_MD5Checksum__Digest_digest(lua_State *tolua_S);
int tolua_kestrin_MD5Checksum_Digest__const__userdata00(lua_State *tolua_S);

// A database that the object store's load_db replaced and that a script
// holds (or whose operation runs) goes with Lua's collector, once no script
// holds it; set up at registration.
void tolua_kestrin_persistence_open(lua_State *L);

#endif
