// The spatial indexer's script functions written by hand: Lua functions as callbacks, and removal and deletion that keep the octree and the script's userdata consistent.
#include "lua/bindings/spatial_wrappers.h"

#include "lua/bindings/wrapper_support.h"
#include "lua/lua_manager.h"
#include "lua/lua_slot.h"
#include "render/default_indexer.h"

namespace {

// The target of every callback a script gives as a function: the function
// rides along as the bound LuaSlot, released with the connection.
class SpatialScriptCallbacks : public SignalTarget {
public:
	void run(const SpatialRenderData &p_data, LuaSlot p_slot) {
		lua_State *L = p_slot.get_state();
		if (!L) {
			return;
		}
		int top = lua_gettop(L);
		{
			// The data lives on the indexer's stack: lent for this call only.
			ToluaKestrinLoans loans(L);
			p_slot.push_call();
			tolua_kestrin_push_lent(L, (void *)&p_data, "const SpatialRenderData");
			lua_dbcall(L, 1, 0, "print_traceback");
		}
		lua_settop(L, top);
	}
};

// Never destroyed: objects a script never removed may still hold connections
// to it when the process ends.
SpatialScriptCallbacks &script_callbacks() {
	static SpatialScriptCallbacks *callbacks = memnew(SpatialScriptCallbacks);
	return *callbacks;
}

typedef Method1<const SpatialRenderData &> Callback;

int set_callback(lua_State *L, const char *p_function, void (SpatialObject::*p_setter)(const Callback &)) {
	tolua_Error err;
	if (!tolua_kestrin_isobject(L, 1, "SpatialObject", TOLUA_KESTRIN_NIL_OK, &err) || !tolua_isnoobj(L, 3, &err)) {
		return tolua_kestrin_argument_error(L, p_function, &err);
	}
	bool function = lua_isfunction(L, 2);
	bool none = lua_isnil(L, 2);
	if (!function && !none &&
			!tolua_kestrin_isobject(L, 2, "const Method1<const SpatialRenderData&>", TOLUA_KESTRIN_REFERENCE, &err)) {
		return tolua_kestrin_argument_error(L, p_function, &err);
	}
	SpatialObject *self = tolua_kestrin_self<SpatialObject>(L, p_function);
	if (function) {
		LuaSlot slot(L, 2);
		(self->*p_setter)(Callback(Method2<const SpatialRenderData &, LuaSlot>(&script_callbacks(), &SpatialScriptCallbacks::run), slot));
	} else if (none) {
		(self->*p_setter)(Callback());
	} else {
		(self->*p_setter)(*tolua_kestrin_toobject<Callback>(L, 2));
	}
	return tolua_kestrin_return(L, 0);
}

// The live indexer that made the object, when it is one of the engine's.
DefaultIndexer *indexer_of(SpatialObject *p_object) {
	DefaultObject *object = dynamic_cast<DefaultObject *>(p_object);
	return object ? object->get_indexer() : nullptr;
}

} // namespace

int tolua_kestrin_SpatialObject_set_visible_callback00(lua_State *tolua_S) {
	return set_callback(tolua_S, "set_visible_callback", &SpatialObject::set_visible_callback);
}

int tolua_kestrin_SpatialObject_set_draw_callback00(lua_State *tolua_S) {
	return set_callback(tolua_S, "set_draw_callback", &SpatialObject::set_draw_callback);
}

int tolua_kestrin_SpatialObject_delete00(lua_State *tolua_S) {
	lua_State *L = tolua_S;
	tolua_Error err;
	if (!tolua_kestrin_isobject(L, 1, "SpatialObject", TOLUA_KESTRIN_NIL_OK, &err) || !tolua_isnoobj(L, 2, &err)) {
		return tolua_kestrin_argument_error(L, "delete", &err);
	}
	SpatialObject *self = tolua_kestrin_self<SpatialObject>(L, "delete");
	tolua_kestrin_check_delete(L, 1, tolua_kestrin_in_use(self));
	int landed = tolua_kestrin_detach(L, 1);
	DefaultIndexer *indexer = indexer_of(self);
	if (indexer) {
		indexer->remove_spatial_object(self);
	} else {
		memdelete(self);
	}
	tolua_kestrin_raise_landed(L, landed);
	return tolua_kestrin_return(L, 0);
}

int tolua_kestrin_SpatialIndexer_remove_spatial_object00(lua_State *tolua_S) {
	lua_State *L = tolua_S;
	tolua_Error err;
	if (!tolua_kestrin_isobject(L, 1, "SpatialIndexer", TOLUA_KESTRIN_NIL_OK, &err) ||
			!tolua_kestrin_isobject(L, 2, "SpatialObject", TOLUA_KESTRIN_NOT_NIL, &err) || !tolua_isnoobj(L, 3, &err)) {
		return tolua_kestrin_argument_error(L, "remove_spatial_object", &err);
	}
	SpatialIndexer *self = tolua_kestrin_self<SpatialIndexer>(L, "remove_spatial_object");
	SpatialObject *object = tolua_kestrin_toobject<SpatialObject>(L, 2);
	// Only what this engine indexer really takes away is forgotten; a refused
	// object, or one a script indexer is given, stays usable.
	DefaultIndexer *engine = dynamic_cast<DefaultIndexer *>(self);
	int landed = engine && indexer_of(object) == engine ? tolua_kestrin_detach(L, 2) : 0;
	self->remove_spatial_object(object);
	if (landed) {
		tolua_kestrin_raise_landed(L, landed);
	}
	return tolua_kestrin_return(L, 0);
}
