// The out-of-line helpers of the hand-written script API functions.
#include "lua/bindings/wrapper_support.h"

namespace wrapper_support {

bool numbers_in(lua_State *L, int p_table, int p_count, tolua_Error *r_error) {
	for (int i = 1; i <= p_count; i++) {
		lua_rawgeti(L, p_table, i);
		bool number = lua_isnumber(L, -1) != 0;
		lua_pop(L, 1);
		if (!number) {
			set_error(r_error, p_table, 1, "number");
			return false;
		}
	}
	return true;
}

} // namespace wrapper_support
