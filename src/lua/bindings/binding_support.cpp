// The conversions and object handling the generated wrappers rely on, and the script API functions written by hand.
#include "lua/bindings/binding_support.h"
#include "lua/bindings/gui_wrappers.h"
#include "lua/bindings/object_life_private.h"
#include "lua/bindings/persistence_wrappers.h"
#include "lua/bindings/physics_wrappers.h"

#include "fileio/md5sum.h"
#include "lua/lua_manager.h"
#include "lua/lua_signal_handler.h"
#include "lua/script_api.h"
#include "lua/tolua_base.h"
#include "scene/nodes/node.h"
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

// tolua's table of owned objects no longer names the object (the collector
// cannot free it again). Nothing here allocates: the registry's key is read
// as it is, and only a key that is there is emptied.
void forget_owned(lua_State *L, void *p_object) {
	int top = lua_gettop(L);
	lua_getfield(L, LUA_REGISTRYINDEX, "tolua_gc");
	if (lua_istable(L, -1)) {
		lua_pushlightuserdata(L, p_object);
		lua_rawget(L, -2);
		bool owned = !lua_isnil(L, -1);
		lua_pop(L, 1);
		if (owned) {
			lua_pushlightuserdata(L, p_object);
			lua_pushnil(L);
			lua_rawset(L, -3);
		}
	}
	lua_settop(L, top);
}

// Once every try failed, the userdata forgets its object all the same, and
// the first error goes on; the object is not freed (a view may still reach
// it).
[[noreturn]] void raise_unforgotten(lua_State *L, void **p_box) {
	*p_box = nullptr;
	lua_error(L);
	abort(); // lua_error raises
}

} // namespace

int tolua_kestrin_detach(lua_State *L, int p_index) {
	if (p_index < 0 && p_index > LUA_REGISTRYINDEX) {
		p_index = lua_gettop(L) + p_index + 1;
	}
	void **box = (void **)lua_touserdata(L, p_index);
	if (!box || !*box) {
		lua_pushnil(L); // (nothing to forget: no error landed)
		return lua_gettop(L);
	}
	void *object = *box;
	// The views, the reason and the userdata's own box: past this point the
	// delete goes through, whatever error lands.
	if (!tolua_kestrin_forget_deleted(L, p_index, true)) {
		raise_unforgotten(L, box);
	}
	forget_owned(L, object);
	return lua_gettop(L);
}

namespace {

// tolua_kestrin_cut_off's step for one userdata, at p_depth among the views.
void cut_off_at(lua_State *L, int p_index, int p_depth) {
	void **box = object_life_detail::box_of(L, p_index);
	if (!box || !*box) {
		return; // (cut off before, with its views)
	}
	void *object = *box;
	int top = lua_gettop(L);
	object_life_detail::push_ubox_of_raw(L, p_index);
	if (lua_istable(L, -1)) {
		lua_pushlightuserdata(L, object);
		lua_rawget(L, -2);
		bool same = lua_rawequal(L, -1, p_index);
		lua_pop(L, 1);
		if (same) {
			// (a key that is there is emptied: that allocates nothing)
			lua_pushlightuserdata(L, object);
			lua_pushnil(L);
			lua_rawset(L, -3);
		}
	}
	lua_settop(L, top);
	*box = nullptr;
	if (p_depth >= TOLUA_KESTRIN_CUT_OFF_DEPTH) {
		return;
	}
	// The record and its set of views are plain tables read by names they
	// hold already: raw reads.
	object_life_detail::push_record(L, p_index);
	if (lua_istable(L, -1)) {
		lua_getfield(L, -1, "views");
		if (lua_istable(L, -1)) {
			int views = lua_gettop(L);
			lua_pushnil(L);
			while (lua_next(L, views)) {
				lua_pop(L, 1);
				cut_off_at(L, lua_gettop(L), p_depth + 1);
			}
		}
	}
	lua_settop(L, top);
}

} // namespace

void tolua_kestrin_cut_off(lua_State *L, int p_index) {
	p_index = object_life_detail::absolute(L, p_index);
	void **box = object_life_detail::box_of(L, p_index);
	if (!box || !*box) {
		return;
	}
	void *object = *box;
	cut_off_at(L, p_index, 0);
	forget_owned(L, object);
}

void tolua_kestrin_raise_landed(lua_State *L, int p_landed) {
	if (!lua_isnil(L, p_landed)) {
		lua_pushvalue(L, p_landed);
		lua_error(L);
	}
	lua_settop(L, p_landed - 1);
}

void tolua_kestrin_release_iobj(lua_State *L, int p_index) {
	if (p_index < 0 && p_index > LUA_REGISTRYINDEX) {
		p_index = lua_gettop(L) + p_index + 1;
	}
	int top = lua_gettop(L);
	void **box = (void **)lua_touserdata(L, p_index);
	void *object = box ? *box : nullptr;
	// The keep-alive box's reference is let go now rather than when Lua
	// collects the box. The box stays on the stack until its handle is
	// cleared: the bookkeeping below and the object's predelete (a script
	// override among it) may allocate, and a collection step must not free
	// the box under the clear. (Reading the table allocates nothing.)
	IObjRef *held = nullptr;
	lua_getfield(L, LUA_REGISTRYINDEX, TOLUA_IREFBOX);
	int boxes = lua_gettop(L);
	if (lua_istable(L, boxes)) {
		lua_pushvalue(L, p_index);
		lua_rawget(L, boxes);
		if (lua_isuserdata(L, -1)) {
			held = (IObjRef *)tolua_tousertype(L, -1, 0);
		}
	}
	if (tolua_kestrin_in_use(held)) {
		// (a collection while the object runs: its views go, the box stays,
		// and its collector waits for the end of the operation)
		if (object) {
			if (!tolua_kestrin_forget_deleted(L, p_index, false)) {
				lua_error(L);
			}
			tolua_kestrin_raise_landed(L, lua_gettop(L));
		}
		lua_settop(L, top);
		return;
	}
	// Past this point the release goes through, whatever error lands: the
	// error then goes on once the reference is let go.
	int landed = 0;
	if (object) {
		if (!tolua_kestrin_forget_deleted(L, p_index, true)) {
			raise_unforgotten(L, box);
		}
		landed = lua_gettop(L);
		forget_owned(L, object);
	}
	if (held) {
		// (only a key that is there is emptied: that allocates nothing)
		lua_pushvalue(L, p_index);
		lua_rawget(L, boxes);
		bool listed = !lua_isnil(L, -1);
		lua_pop(L, 1);
		if (listed) {
			lua_pushvalue(L, p_index);
			lua_pushnil(L);
			lua_rawset(L, boxes);
		}
		held->clear(); // the box's collector later destroys an empty handle
	}
	if (landed) {
		tolua_kestrin_raise_landed(L, landed);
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

// Whether the node is a script's object with a get_name of the script's own.
bool node_answers_own_name(const Node *p_node) {
	const ToluaBase *script = dynamic_cast<const ToluaBase *>(p_node);
	if (!script || !script->tolua_is_bound()) {
		return false;
	}
	ToluaBase::HookScope in_use(script);
	int top = 0;
	if (!script->push_method("get_name", &top)) {
		return false;
	}
	script->end_method(top);
	return true;
}

// A node bound to another instance may answer another name: its parent asks again.
void renew_node_name(IObj *p_object) {
	if (Node *node = dynamic_cast<Node *>(p_object)) {
		node->renew_name_listing();
	}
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
	Node::answers_own_name_hook = &node_answers_own_name;
	ToluaBase::instance_bound_hook = &renew_node_name;
	tolua_kestrin_persistence_open(L);
	// Last: every collector is in place now.
	tolua_kestrin_guard_events(L);
}
