// LuaIAPIFactory: persistent object types whose creation function is a Lua function, registered with the object store.
#ifndef LUA_IAPI_FACTORY_H
#define LUA_IAPI_FACTORY_H

#include <lua.hpp>

#include "types/iapi/iapi.h"
#include "types/iapi/iref.h"
#include "types/string/rstring.h"
#include "types/table.h"
#include "types/variant.h"

// One per process, a member of the script manager. Objects of a registered
// type are created by name through the object store (and restored from the
// object database) like engine types: the store calls instance_func, which
// calls the type's Lua function with the type name and the creation
// parameters. Main thread only.
class LuaIAPIFactory {
public:
	struct TypeInfo {
		lua_State *ls = nullptr; // the state the function lives in
		int slot = LUA_NOREF; // registry reference to the function
	};

private:
	static LuaIAPIFactory *instance;

	Table<String, TypeInfo> type_info_table;

public:
	// The factory made first; null when there is none.
	static LuaIAPIFactory *get_singleton();

	// Makes the value at the stack position the creation function of the type
	// and registers the type with the object store. A name registered again
	// gets the new function, while the store keeps the first registration's
	// cached flag and parameter description (and reports the second).
	void register_type(lua_State *p_state, String p_name, int p_position, bool p_cached = false,
			const IAPI::MethodInfo &p_creation_params = IAPI::MethodInfo());

	// The creation function of every script-defined type: calls the type's
	// Lua function with (type name, parameters). A reference to the engine
	// object it returns (a userdata, or a table wrapping one under
	// ".c_instance"); empty for any other result, and when the call raised.
	static IAPIRef instance_func(const String &p_type, const Table<String, Variant> &p_params);

	// Becomes the singleton unless one exists (reported).
	LuaIAPIFactory();
	// Releases every registered function.
	~LuaIAPIFactory();
};

#endif
