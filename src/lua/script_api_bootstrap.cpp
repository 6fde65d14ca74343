// The script API registered by hand until the generated package takes its place: the value and object types the bridge pushes, and what the embedded chunks and require use.
#include <tolua++.h>

#include "fileio/iapi_data.h"
#include "lua/lua_manager.h"
#include "lua/lua_package_functions.h"
#include "lua/lua_value_bridge.h"
#include "lua/script_api.h"
#include "os/http_client.h"
#include "os/memory.h"
#include "types/iapi/iapi_persist.h"

namespace {

// Frees a value that Lua owns when Lua collects its userdata.
template <class T>
int collect_value(lua_State *L) {
	// Registered by tolua_cclass as the class's collector, so T has to be the very type that
	// push_owned or the bridge allocated under that type name: memdelete runs the destructor of T
	// on whatever pointer the userdata holds.
	T *self = (T *)tolua_tousertype(L, 1, nullptr);
	if (self) {
		memdelete(self);
	}
	return 0;
}

// Gives Lua its own heap copy, so the userdata stays valid after p_value is gone. p_type must be a
// name whose class was registered with collect_value of the same T, since that is what frees the
// copy.
template <class T>
void push_owned(lua_State *L, const T &p_value, const char *p_type) {
	// Made with memnew because collect_value gives it back with memdelete.
	T *copy = memnew(T(p_value));
	if (!copy) {
		lua_pushnil(L);
		return;
	}
	tolua_pushusertype_and_takeownership(L, copy, p_type);
}

// tolua_error leaves through a Lua error and does not come back here; the return only lets callers
// write the failure as one statement. A message that starts with "#f" makes tolua++ add the
// argument's number, its actual type and the expected type, all read from the error record.
int argument_error(lua_State *L, const char *p_message, tolua_Error *p_error) {
	tolua_error(L, p_message, p_error);
	return 0;
}

// Variant ------------------------------------------------------------------------

int Variant_get_type00(lua_State *L) {
	tolua_Error err;
	// A "const" type name accepts both const and plain userdata, because tolua_usertype makes the
	// plain type derive from its const form. tolua_isnoobj at the next index refuses surplus
	// arguments. The check that fails is the one that fills err.
	if (!tolua_isusertype(L, 1, "const Variant", 0, &err) || !tolua_isnoobj(L, 2, &err)) {
		return argument_error(L, "#ferror in function 'get_type'.", &err);
	}
	const Variant *self = (const Variant *)tolua_tousertype(L, 1, nullptr);
	// tolua++ lets nil pass as a usertype, so the check above does not rule out a null self; the
	// test below does.
	if (!self) {
		tolua_error(L, "invalid 'self' in function 'get_type'", nullptr);
		return 0;
	}
	// The number compares directly with the constants that register_variant puts in the class
	// table, as in v:get_type() == Variant.REAL.
	lua_pushnumber(L, (lua_Number)self->get_type());
	return 1;
}

// The script gets a separate DVector that Lua owns, so it may keep the bytes after the Variant
// itself has been collected.
void push_byte_array(lua_State *L, const Variant *p_self) {
	push_owned(L, p_self->get_byte_array(), "DVector<Uint8>");
}

int Variant_get_byte_array00(lua_State *L) {
	tolua_Error err;
	if (!tolua_isusertype(L, 1, "const Variant", 0, &err) || !tolua_isnoobj(L, 2, &err)) {
		return argument_error(L, "#ferror in function 'get_byte_array'.", &err);
	}
	const Variant *self = (const Variant *)tolua_tousertype(L, 1, nullptr);
	if (!self) {
		tolua_error(L, "invalid 'self' in function 'get_byte_array'", nullptr);
		return 0;
	}
	push_byte_array(L, self);
	return 1;
}

// IAPI ---------------------------------------------------------------------------

void push_property(lua_State *L, const IAPI *p_self, const char *p_path) {
	// tolua_isstring accepts nil, for which tolua_tostring answers a null pointer, so null is
	// replaced before the text is decoded.
	tolua_pushVariant(L, p_self->get(tolua_string_from_utf8(p_path ? p_path : "")));
}

int IAPI_get00(lua_State *L) {
	tolua_Error err;
	if (!tolua_isusertype(L, 1, "const IAPI", 0, &err) || !tolua_isstring(L, 2, 0, &err) || !tolua_isnoobj(L, 3, &err)) {
		return argument_error(L, "#ferror in function 'get'.", &err);
	}
	const IAPI *self = (const IAPI *)tolua_tousertype(L, 1, nullptr);
	// The characters belong to the Lua string at index 2, and that argument stays on the stack
	// until the function returns, so the pointer holds for the whole call.
	const char *path = tolua_tostring(L, 2, nullptr);
	if (!self) {
		tolua_error(L, "invalid 'self' in function 'get'", nullptr);
		return 0;
	}
	push_property(L, self, path);
	return 1;
}

// LuaManager ---------------------------------------------------------------------

int LuaManager_get_singleton00(lua_State *L) {
	tolua_Error err;
	// The first argument is the class table, not an object, so scripts call it with a colon:
	// LuaManager:get_singleton().
	if (!tolua_isusertable(L, 1, "LuaManager", 0, &err) || !tolua_isnoobj(L, 2, &err)) {
		return argument_error(L, "#ferror in function 'get_singleton'.", &err);
	}
	// Pushed without ownership: collecting the userdata leaves the manager alone. A null singleton
	// arrives in Lua as nil.
	tolua_pushusertype(L, LuaManager::get_singleton(), "LuaManager");
	return 1;
}

int LuaManager_get_load_mode00(lua_State *L) {
	tolua_Error err;
	if (!tolua_isusertype(L, 1, "const LuaManager", 0, &err) || !tolua_isnoobj(L, 2, &err)) {
		return argument_error(L, "#ferror in function 'get_load_mode'.", &err);
	}
	const LuaManager *self = (const LuaManager *)tolua_tousertype(L, 1, nullptr);
	if (!self) {
		tolua_error(L, "invalid 'self' in function 'get_load_mode'", nullptr);
		return 0;
	}
	lua_pushnumber(L, (lua_Number)self->get_load_mode());
	return 1;
}

int LuaManager_set_load_mode00(lua_State *L) {
	tolua_Error err;
	if (!tolua_isusertype(L, 1, "LuaManager", 0, &err) || !tolua_isnumber(L, 2, 0, &err) || !tolua_isnoobj(L, 3, &err)) {
		return argument_error(L, "#ferror in function 'set_load_mode'.", &err);
	}
	LuaManager *self = (LuaManager *)tolua_tousertype(L, 1, nullptr);
	lua_Number mode = tolua_tonumber(L, 2, 0);
	if (!self) {
		tolua_error(L, "invalid 'self' in function 'set_load_mode'", nullptr);
		return 0;
	}
	// The range is tested on the Lua number before the cast, because converting a double that does
	// not fit an int is undefined. 1.7 passes and is cut to 1; 2.5, 7, -1 and NaN fail the test
	// and become 0.
	self->set_load_mode((LuaManager::LoadMode)(int)(mode >= 0 && mode <= 2 ? mode : 0));
	return 0;
}

// LuaSignalHandler -----------------------------------------------------------------

// No handler can be made before the engine's signal handler exists: script
// objects then have none, and their connections answer -1.
int LuaSignalHandler_create00(lua_State *L) {
	tolua_Error err;
	if (!tolua_isusertable(L, 1, "LuaSignalHandler", 0, &err) || !tolua_isnoobj(L, 2, &err)) {
		return argument_error(L, "#ferror in function 'create'.", &err);
	}
	lua_pushnil(L);
	return 1;
}

// IAPI_Persist -------------------------------------------------------------------

int IAPI_Persist_get_singleton00(lua_State *L) {
	tolua_Error err;
	if (!tolua_isusertable(L, 1, "IAPI_Persist", 0, &err) || !tolua_isnoobj(L, 2, &err)) {
		return argument_error(L, "#ferror in function 'get_singleton'.", &err);
	}
	tolua_pushusertype(L, IAPI_Persist::get_singleton(), "IAPI_Persist");
	return 1;
}

int IAPI_Persist_get_db00(lua_State *L) {
	tolua_Error err;
	if (!tolua_isusertype(L, 1, "const IAPI_Persist", 0, &err) || !tolua_isnoobj(L, 2, &err)) {
		return argument_error(L, "#ferror in function 'get_db'.", &err);
	}
	const IAPI_Persist *self = (const IAPI_Persist *)tolua_tousertype(L, 1, nullptr);
	if (!self) {
		tolua_error(L, "invalid 'self' in function 'get_db'", nullptr);
		return 0;
	}
	// Lua does not own the database object. "IAPI_DB" has only its metatable from
	// register_usertypes and no class block in this registration.
	tolua_pushusertype(L, self->get_db(), "IAPI_DB");
	return 1;
}

void push_loaded(lua_State *L, IAPI_Persist *p_self, int p_id) {
	// The reference that load answers may be the only one, and it ends with this statement; the
	// keep-alive box made by the push holds the object from then on. A null reference becomes nil.
	// "IAPI" is only the fallback type name, used when the object's own type is not registered.
	tolua_pushiobj(L, p_self->load(p_id), "IAPI");
}

int IAPI_Persist_load00(lua_State *L) {
	tolua_Error err;
	if (!tolua_isusertype(L, 1, "IAPI_Persist", 0, &err) || !tolua_isnumber(L, 2, 0, &err) || !tolua_isnoobj(L, 3, &err)) {
		return argument_error(L, "#ferror in function 'load'.", &err);
	}
	IAPI_Persist *self = (IAPI_Persist *)tolua_tousertype(L, 1, nullptr);
	lua_Number id = tolua_tonumber(L, 2, 0);
	if (!self) {
		tolua_error(L, "invalid 'self' in function 'load'", nullptr);
		return 0;
	}
	// Same care as in set_load_mode: only a number within the int range is cast. 12.9 becomes 12,
	// while 3000000000 and NaN are passed on as -1.
	push_loaded(L, self, (int)(id >= -2147483648.0 && id <= 2147483647.0 ? id : -1));
	return 1;
}

void register_usertypes(lua_State *L) {
	// These strings are the keys by which tolua++ finds a type's metatable, so each must match,
	// character for character, the name used in the pushes, checks and class registrations. A name
	// that serves only as a base, such as "SignalTarget", has to be listed too.
	static const char *const types[] = { "SignalTarget", "IObjOwner", "IObj", "IRef<IObj>", "IAPI", "IAPIData",
		"Variant", "DVector<Uint8>", "Vector3", "Matrix4", "Plane", "Rect3", "Quat", "Color", "Image", "IObjOnDemand",
		"HTTPClient", "LuaManager", "LuaSignalHandler", "LuaSlot", "IAPI_Persist", "IAPI_DB", "GUI::Container" };
	for (const char *type : types) {
		tolua_usertype(L, type);
	}
}

void register_variant(lua_State *L) {
	// Each entry becomes a number in the Variant class table, giving scripts names for what
	// get_type answers.
	static const struct {
		const char *name;
		int value;
	} kinds[] = { { "NIL", Variant::NIL }, { "BOOL", Variant::BOOL }, { "INT", Variant::INT }, { "REAL", Variant::REAL },
		{ "STRING", Variant::STRING }, { "INT_ARRAY", Variant::INT_ARRAY }, { "REAL_ARRAY", Variant::REAL_ARRAY },
		{ "STRING_ARRAY", Variant::STRING_ARRAY }, { "BYTE_ARRAY", Variant::BYTE_ARRAY },
		{ "VARIANT_ARRAY", Variant::VARIANT_ARRAY }, { "VECTOR3", Variant::VECTOR3 }, { "MATRIX4", Variant::MATRIX4 },
		{ "PLANE", Variant::PLANE }, { "RECT3", Variant::RECT3 }, { "AABB", Variant::AABB }, { "QUAT", Variant::QUAT },
		{ "COLOR", Variant::COLOR }, { "IMAGE", Variant::IMAGE }, { "IOBJ", Variant::IOBJ },
		{ "IOBJ_OD", Variant::IOBJ_OD } };
	tolua_cclass(L, "Variant", "Variant", "", collect_value<Variant>);
	// beginmodule leaves the class table on the stack, and tolua_constant and tolua_function write
	// into whichever table is on top. Each beginmodule therefore needs its endmodule, or later
	// entries land in the wrong table.
	tolua_beginmodule(L, "Variant");
	for (const auto &kind : kinds) {
		tolua_constant(L, kind.name, kind.value);
	}
	tolua_function(L, "get_type", Variant_get_type00);
	tolua_function(L, "get_byte_array", Variant_get_byte_array00);
	tolua_endmodule(L);

	// The Lua name has underscores because "<" and ">" cannot stand in a Lua identifier; the type
	// name keeps the C++ spelling that push_byte_array passes.
	tolua_cclass(L, "DVector_Uint8_", "DVector<Uint8>", "", collect_value<DVector<Uint8> >);
	tolua_beginmodule(L, "DVector_Uint8_");
	tolua_endmodule(L);
}

// For types that need a collector but offer scripts no functions. The collector must be
// collect_value of the type that p_type names.
void register_value_class(lua_State *L, const char *p_lua_name, const char *p_type, lua_CFunction p_collector) {
	tolua_cclass(L, p_lua_name, p_type, "", p_collector);
	tolua_beginmodule(L, p_lua_name);
	tolua_endmodule(L);
}

void register_objects(lua_State *L) {
	tolua_constant(L, "OBJ_INVALID_ID", OBJ_INVALID_ID);
	// IObj first: the classes below share its table of userdata by address.
	tolua_cclass(L, "IObj", "IObj", "SignalTarget", nullptr);
	tolua_beginmodule(L, "IObj");
	tolua_endmodule(L);
	// The box is a value Lua owns, unlike the object classes around it, which have no collector:
	// deleting the box drops its count, and that is how Lua lets go of an object.
	tolua_cclass(L, "IRef_IObj_", "IRef<IObj>", "", collect_value<IObjRef>);
	tolua_beginmodule(L, "IRef_IObj_");
	tolua_endmodule(L);
	tolua_cclass(L, "IAPI", "IAPI", "IObj", nullptr);
	tolua_beginmodule(L, "IAPI");
	tolua_function(L, "get", IAPI_get00);
	tolua_endmodule(L);
	// Adds no functions of its own: get is found through the base "IAPI", which is registered
	// first.
	tolua_cclass(L, "IAPIData", "IAPIData", "IAPI", nullptr);
	tolua_beginmodule(L, "IAPIData");
	tolua_endmodule(L);
	register_value_class(L, "IObjOnDemand", "IObjOnDemand", collect_value<IObjOnDemand>);
	register_value_class(L, "Color", "Color", collect_value<Color>);
}

void register_math(lua_State *L) {
	register_value_class(L, "Quat", "Quat", collect_value<Quat>);
	register_value_class(L, "Matrix4", "Matrix4", collect_value<Matrix4>);
	register_value_class(L, "Plane", "Plane", collect_value<Plane>);
	register_value_class(L, "Rect3", "Rect3", collect_value<Rect3>);
	register_value_class(L, "Vector3", "Vector3", collect_value<Vector3>);
	// No class block is open at this point, so both functions become globals.
	tolua_function(L, "bw_and", tolua_kestrin_bw_and00);
	tolua_function(L, "bw_or", tolua_kestrin_bw_or00);
	register_value_class(L, "Image", "Image", collect_value<Image>);
}

void register_platform(lua_State *L) {
	tolua_cclass(L, "HTTPClient", "HTTPClient", "", nullptr);
	tolua_beginmodule(L, "HTTPClient");
	tolua_function(L, "read", tolua_kestrin_HTTPClient_read00);
	tolua_endmodule(L);

	// GUI is a plain table, not a class. Scripts reach the class as GUI.Container, while its type
	// name stays "GUI::Container" as in register_usertypes.
	tolua_module(L, "GUI", 0);
	tolua_beginmodule(L, "GUI");
	tolua_cclass(L, "Container", "GUI::Container", "", nullptr);
	tolua_beginmodule(L, "Container");
	tolua_endmodule(L);
	tolua_endmodule(L);
}

void register_scripting(lua_State *L) {
	tolua_cclass(L, "LuaManager", "LuaManager", "", nullptr);
	tolua_beginmodule(L, "LuaManager");
	// Set on the class table, so a script can write
	// LuaManager:get_singleton():set_load_mode(LuaManager.MODE_DATABASE).
	tolua_constant(L, "MODE_FILESYSTEM", LuaManager::MODE_FILESYSTEM);
	tolua_constant(L, "MODE_DATABASE", LuaManager::MODE_DATABASE);
	tolua_constant(L, "MODE_FILESYSTEM_DATABASE", LuaManager::MODE_FILESYSTEM_DATABASE);
	tolua_function(L, "get_singleton", LuaManager_get_singleton00);
	tolua_function(L, "set_load_mode", LuaManager_set_load_mode00);
	tolua_function(L, "get_load_mode", LuaManager_get_load_mode00);
	tolua_function(L, "load_file", tolua_kestrin_LuaManager_load_file00);
	tolua_function(L, "load_buffer", tolua_kestrin_LuaManager_load_buffer00);
	tolua_endmodule(L);

	tolua_cclass(L, "LuaSignalHandler", "LuaSignalHandler", "SignalTarget", nullptr);
	tolua_beginmodule(L, "LuaSignalHandler");
	tolua_function(L, "create", LuaSignalHandler_create00);
	tolua_endmodule(L);

	// "IObjOwner" gets no class block here; its entry in register_usertypes is enough for the link
	// to the base.
	tolua_cclass(L, "IAPI_Persist", "IAPI_Persist", "IObjOwner", nullptr);
	tolua_beginmodule(L, "IAPI_Persist");
	tolua_function(L, "get_singleton", IAPI_Persist_get_singleton00);
	tolua_function(L, "get_db", IAPI_Persist_get_db00);
	tolua_function(L, "load", IAPI_Persist_load00);
	tolua_endmodule(L);
}

} // namespace

// The order matters: tolua_open sets up the registry tables that the rest relies on, the type
// names come before the classes that refer to them, and the null module name selects the global
// table, which stays on top of the stack until endmodule.
int tolua_kestrin_open(lua_State *L) {
	tolua_open(L);
	register_usertypes(L);
	tolua_module(L, nullptr, 0);
	tolua_beginmodule(L, nullptr);
	tolua_constant(L, "OK", OK);
	register_variant(L);
	register_objects(L);
	register_math(L);
	register_platform(L);
	register_scripting(L);
	// Comes before endmodule because the tail's own tolua_function calls also write into the
	// global table on top, and after the classes because the chunks it runs use them.
	tolua_kestrin_open_tail(L);
	tolua_endmodule(L);
	return 1;
}

extern "C" int luaopen_kestrin(lua_State *L) {
	return tolua_kestrin_open(L);
}
