// The conversions and object handling the generated wrappers rely on, and the script API functions written by hand.
#include "lua/bindings/binding_support.h"
#include "lua/bindings/gui_wrappers.h"
#include "lua/bindings/persistence_wrappers.h"
#include "lua/bindings/physics_wrappers.h"

#include "fileio/md5sum.h"
#include "lua/lua_manager.h"
#include "lua/lua_signal_handler.h"
#include "lua/script_api.h"
#include "types/iapi/iapi.h"
#include "types/list.h"

#include <stdio.h>
#include <stdlib.h>

int tolua_kestrin_argument_error(lua_State *L, const char *p_function, tolua_Error *p_error) {
	char text[128];
	snprintf(text, sizeof(text), "#ferror in function '%s'.", p_function);
	tolua_error(L, text, p_error);
	abort(); // tolua_error raises
}

int tolua_kestrin_self_error(lua_State *L, const char *p_function) {
	char text[128];
	snprintf(text, sizeof(text), "invalid 'self' in function '%s'", p_function);
	tolua_error(L, text, nullptr);
	abort();
}

void ToluaKestrinVariants::raise(lua_State *L, const char *p_function) const {
	luaL_error(L, "%s: argument #%d in function '%s'", tolua_variant_refusal_text(refusal), index, p_function);
	abort(); // luaL_error raises
}

Variant ToluaKestrinAssignedVariant::to(lua_State *L, int p_index, Variant *p_default) const {
	(void)p_default;
	ToluaVariantRefusal refusal;
	{
		Variant value = tolua_toVariant_whole(L, p_index, &refusal);
		if (refusal == TOLUA_VARIANT_WHOLE) {
			return value;
		}
	} // (gone before the error leaves this frame)
	luaL_error(L, "%s: value assigned to variable '%s'", tolua_variant_refusal_text(refusal), variable);
	abort();
}

int tolua_isString(lua_State *L, int p_index, int p_default_allowed, tolua_Error *r_error) {
	return tolua_isstring(L, p_index, p_default_allowed, r_error);
}

String tolua_toString(lua_State *L, int p_index, const char *p_default) {
	const char *text = tolua_tostring(L, p_index, p_default);
	return tolua_string_from_utf8(text ? text : "");
}

void tolua_pushString(lua_State *L, const String &p_value) {
	CharString text = p_value.utf8();
	lua_pushstring(L, text.get_data() ? text.get_data() : "");
}

int tolua_isScriptIcon(lua_State *L, int p_index, int p_default_allowed, tolua_Error *r_error) {
	if ((p_default_allowed && lua_isnone(L, p_index)) || lua_type(L, p_index) == LUA_TNUMBER) {
		return 1;
	}
	r_error->index = p_index;
	r_error->array = 0;
	r_error->type = "number";
	return 0;
}

ScriptIcon tolua_toScriptIcon(lua_State *L, int p_index, ScriptIcon p_default) {
	return tolua_kestrin_tonumber<ScriptIcon>(L, p_index, p_default);
}

int tolua_isIRef(lua_State *L, int p_index, int p_default_allowed, tolua_Error *r_error) {
	if (!tolua_isiobj(L, p_index, p_default_allowed, r_error)) {
		return 0;
	}
	// (a deleted object raises, as for any other usertype)
	return lua_type(L, p_index) != LUA_TUSERDATA ||
			tolua_kestrin_isusertype(L, p_index, "IObj", 0, r_error) ||
			tolua_kestrin_isusertype(L, p_index, "IRef<IObj>", 0, r_error);
}

ToluaIRefArg tolua_toIRef(lua_State *L, int p_index, IObj *p_default) {
	return ToluaIRefArg(tolua_toiobj(L, p_index, p_default));
}

void *tolua_hook_pointer(lua_State *L, int p_index, const char *p_type) {
	// (tolua's type test pushes values: it needs an absolute index)
	if (p_index < 0 && p_index > LUA_REGISTRYINDEX) {
		p_index = lua_gettop(L) + p_index + 1;
	}
	tolua_Error err;
	if (!lua_isuserdata(L, p_index) || !tolua_isusertype(L, p_index, p_type, 0, &err)) {
		return nullptr;
	}
	return tolua_tousertype(L, p_index, 0);
}

const char *tolua_hook_cstring(lua_State *L, int p_index) {
	if (lua_type(L, p_index) != LUA_TSTRING) {
		return "";
	}
	// Strings are interned: one entry per distinct text, so the table grows
	// only with the texts the overrides answer.
	int index = p_index < 0 ? lua_gettop(L) + p_index + 1 : p_index;
	lua_getfield(L, LUA_REGISTRYINDEX, "kestrin_hook_texts");
	if (!lua_istable(L, -1)) {
		lua_pop(L, 1);
		lua_newtable(L);
		lua_pushvalue(L, -1);
		lua_setfield(L, LUA_REGISTRYINDEX, "kestrin_hook_texts");
	}
	lua_pushvalue(L, index);
	lua_pushboolean(L, 1);
	lua_rawset(L, -3);
	lua_pop(L, 1);
	return lua_tostring(L, index);
}

namespace {

// The userdata at the index no longer names its object: tolua's table of
// userdata by address and its table of owned objects drop it, and the
// pointer inside becomes null (later calls raise the gone-object error).
// Its views go first (p_views_gone: they went already): an error there
// leaves the object and its userdata as they were.
void forget_object(lua_State *L, int p_index, bool p_views_gone = false) {
	void **box = (void **)lua_touserdata(L, p_index);
	if (!box || !*box) {
		return;
	}
	// (what it kept goes once the object is freed)
	if (!p_views_gone) {
		tolua_kestrin_forget_life(L, p_index);
	}
	void *object = *box;
	tolua_kestrin_unbox(L, p_index);
	int top = lua_gettop(L);
	lua_pushstring(L, "tolua_gc");
	lua_rawget(L, LUA_REGISTRYINDEX);
	if (lua_istable(L, -1)) {
		lua_pushlightuserdata(L, object);
		lua_pushnil(L);
		lua_rawset(L, -3);
	}
	lua_settop(L, top);
}

} // namespace

void tolua_kestrin_detach(lua_State *L, int p_index) {
	if (p_index < 0 && p_index > LUA_REGISTRYINDEX) {
		p_index = lua_gettop(L) + p_index + 1;
	}
	forget_object(L, p_index);
}

void tolua_kestrin_release_iobj(lua_State *L, int p_index) {
	if (p_index < 0 && p_index > LUA_REGISTRYINDEX) {
		p_index = lua_gettop(L) + p_index + 1;
	}
	// Its views go before anything changes: an error there leaves the
	// object held as it was.
	if (lua_touserdata(L, p_index) && *(void **)lua_touserdata(L, p_index)) {
		tolua_kestrin_forget_life(L, p_index);
	}
	int top = lua_gettop(L);
	// Take the box out of the keep-alive table; its reference is let go now
	// rather than when Lua collects the box. The box stays on the stack until
	// its handle is cleared: the bookkeeping below and the object's predelete
	// (a script override among it) may allocate, and a collection step must
	// not free the box under the clear.
	IObjRef *held = nullptr;
	lua_getfield(L, LUA_REGISTRYINDEX, TOLUA_IREFBOX);
	if (lua_istable(L, -1)) {
		lua_pushvalue(L, p_index);
		lua_rawget(L, -2);
		if (lua_isuserdata(L, -1)) {
			held = (IObjRef *)tolua_tousertype(L, -1, 0);
		}
		if (tolua_kestrin_in_use(held)) {
			// (a collection while the object runs: the box stays, and its
			// collector waits for the end of the operation)
			lua_settop(L, top);
			return;
		}
		lua_insert(L, top + 1); // the box (or nil) below the table
		lua_pushvalue(L, p_index);
		lua_pushnil(L);
		lua_rawset(L, -3);
	}
	lua_settop(L, held ? top + 1 : top);
	forget_object(L, p_index, true);
	if (held) {
		held->clear(); // the box's collector later destroys an empty handle
	}
	lua_settop(L, top);
}

namespace {

// Sets the metatable field p_key of the type and of its const form (those
// that are registered) to the function.
void set_in_both_forms(lua_State *L, const char *p_type, const char *p_key, lua_CFunction p_function) {
	for (int i = 0; i < 2; i++) {
		lua_pushstring(L, i == 0 ? "" : "const ");
		lua_pushstring(L, p_type);
		lua_concat(L, 2);
		lua_rawget(L, LUA_REGISTRYINDEX);
		if (lua_istable(L, -1)) {
			lua_pushstring(L, p_key);
			lua_pushcfunction(L, p_function);
			lua_rawset(L, -3);
		}
		lua_pop(L, 1);
	}
}

} // namespace

void tolua_kestrin_set_collector(lua_State *L, const char *p_type, lua_CFunction p_collector) {
	set_in_both_forms(L, p_type, ".collector", p_collector);
}

namespace {

// __unm: Lua 5.1 passes the operand twice, and the binary overloads of ".sub"
// would take the second one as the other operand. ".sub" is found up the
// metatable chain, as tolua++ finds the binary operators' functions.
int unary_minus_event(lua_State *L) {
	lua_settop(L, 1);
	lua_pushvalue(L, 1);
	while (lua_getmetatable(L, -1)) {
		lua_remove(L, -2);
		lua_pushstring(L, ".sub");
		lua_rawget(L, -2);
		if (lua_isfunction(L, -1)) {
			lua_pushvalue(L, 1);
			lua_call(L, 1, 1);
			return 1;
		}
		lua_pop(L, 1);
	}
	tolua_error(L, "Attempt to perform operation on an invalid operand", nullptr);
	return 0;
}

} // namespace

void tolua_kestrin_set_unary_minus(lua_State *L, const char *p_type) {
	set_in_both_forms(L, p_type, "__unm", unary_minus_event);
}

void tolua_kestrin_register_tail(lua_State *L) {
	// Every handler made from now on, by a script object or by a script's
	// LuaSignalHandler:create(), knows the engine's signal types.
	LuaSignalHandler::create = &LuaSignalHandler__kestrin::create;
	tolua_kestrin_open_life(L);
	tolua_kestrin_open_tail(L);
	tolua_kestrin_gui_open(L);
	tolua_kestrin_physics_open(L);
	tolua_kestrin_persistence_open(L);
	// Last: every collector is in place now.
	tolua_kestrin_guard_events(L);
}
