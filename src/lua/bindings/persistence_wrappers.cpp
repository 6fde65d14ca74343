// The persistence script functions written by hand: checksum bytes cut to the string that holds them, a digest's bytes as a string, and the object store's replaced databases handed to Lua's collector.
#include "lua/bindings/persistence_wrappers.h"

#include <string.h>

#include "fileio/md5sum.h"
#include "lua/bindings/binding_support.h"
#include "types/iapi/iapi_persist.h"

// Generated: the overload compute01 falls back to.
int tolua_kestrin_MD5Checksum_compute00(lua_State *tolua_S);

int tolua_kestrin_MD5Checksum_compute01(lua_State *tolua_S) {
	tolua_Error tolua_err;
	// Every failed check leads to the fallback with the Lua stack still as the script passed it,
	// so the other overload can check the same arguments afresh.
	if (!tolua_isusertable(tolua_S, 1, "MD5Checksum", 0, &tolua_err) || !tolua_isstring(tolua_S, 2, 0, &tolua_err) ||
			!tolua_isnumber(tolua_S, 3, 0, &tolua_err) || !tolua_isnoobj(tolua_S, 4, &tolua_err)) {
		return tolua_kestrin_MD5Checksum_compute00(tolua_S);
	}
	// Lua reports the real byte count, so zero bytes inside the string are hashed too.
	size_t size = 0;
	const char *data = lua_tolstring(tolua_S, 2, &size);
	double wanted = tolua_tonumber(tolua_S, 3, 0);
	// The comparison is done in double, before any cast, so a huge number never reaches the int
	// conversion. For a 3-byte string, 10 gives 3, 2.9 gives 2, and -1 or NaN gives 0.
	int length = wanted > 0 ? (wanted < (double)size ? (int)wanted : (int)size) : 0;
	MD5Checksum::Digest *digest = memnew(MD5Checksum::Digest(MD5Checksum::compute((const uint8_t *)data, length)));
	tolua_kestrin_push_owned(tolua_S, digest, "MD5Checksum::Digest", true);
	return 1;
}

namespace {

// The digest whose "digest" is read or assigned (a gone one raises).
MD5Checksum::Digest *digest_self(lua_State *L) {
	MD5Checksum::Digest *self = (MD5Checksum::Digest *)tolua_kestrin_member_self(L, "MD5Checksum::Digest", "digest");
	if (!self) {
		// tolua_error does not return: it raises a Lua error, which is why both accessors use the
		// result without a null check.
		tolua_error(L, "invalid 'self' in accessing variable 'digest'", nullptr);
	}
	return self;
}

} // namespace

int tolua_get_MD5Checksum__Digest_digest(lua_State *tolua_S) {
	MD5Checksum::Digest *self = digest_self(tolua_S);
	// The explicit length keeps zero bytes, which a C string push would stop at.
	lua_pushlstring(tolua_S, (const char *)self->digest, sizeof(self->digest));
	return 1;
}

int tolua_set_MD5Checksum__Digest_digest(lua_State *tolua_S) {
	MD5Checksum::Digest *self = digest_self(tolua_S);
	tolua_Error tolua_err;
	size_t size = 0;
	if (!tolua_isstring(tolua_S, 2, 0, &tolua_err)) {
		tolua_error(tolua_S, "#vinvalid type in variable assignment.", &tolua_err);
		return 0;
	}
	// A nil passes the string check above but leaves size at 0, so the length test below rejects
	// it.
	lua_tolstring(tolua_S, 2, &size);
	if (size != sizeof(self->digest)) {
		// The type check succeeded and left no error details, so they are filled in here for the
		// "#v" message, which names the expected type and the one found at this index.
		tolua_err.index = 2;
		tolua_err.array = 0;
		tolua_err.type = "string of 16 bytes";
		tolua_error(tolua_S, "#vinvalid type in variable assignment.", &tolua_err);
		return 0;
	}
	memcpy(self->digest, lua_tostring(tolua_S, 2), sizeof(self->digest));
	return 0;
}

int tolua_kestrin_MD5Checksum_Digest__const__userdata00(lua_State *tolua_S) {
	tolua_Error tolua_err;
	if (!tolua_kestrin_isobject(tolua_S, 1, "const MD5Checksum::Digest", TOLUA_KESTRIN_NIL_OK, &tolua_err) ||
			!tolua_isnoobj(tolua_S, 2, &tolua_err)) {
		return tolua_kestrin_argument_error(tolua_S, ".const _userdata", &tolua_err);
	}
	const MD5Checksum::Digest *self = tolua_kestrin_self<const MD5Checksum::Digest>(tolua_S, "operatorconst _userdata");
	// This points into the digest itself and does not keep it alive, so the address is good only
	// as long as the digest exists.
	lua_pushlightuserdata(tolua_S, (void *)self->digest);
	return 1;
}

void tolua_kestrin_persistence_open(lua_State *L) {
	(void)L;
	// The hook is static, shared by all Lua states, and the lambda captures none of them; calling
	// this again just assigns the same function.
	IAPI_Persist::replaced_db_hook = [](IAPI_DB *p_db, bool p_in_use) {
		return tolua_kestrin_hand_to_collector(p_db, "IAPI_DB", p_in_use);
	};
}
