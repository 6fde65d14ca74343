// The value lists of the hooks: a Vector<Variant> as a Lua table.
#include "lua/bindings/array_bridge.h"

void tolua_hook_push_variants(lua_State *L, const Vector<Variant> &p_values) {
	lua_createtable(L, p_values.size(), 0);
	for (int i = 0; i < p_values.size(); i++) {
		tolua_pushVariant(L, p_values[i]);
		lua_rawseti(L, -2, i + 1);
	}
}
