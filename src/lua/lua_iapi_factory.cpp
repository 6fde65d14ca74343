// LuaIAPIFactory: keeping the Lua creation functions of script-defined types and calling them for the object store.
#include "lua/lua_iapi_factory.h"

#include <tolua++.h>

#include "lua/bindings/object_life.h"
#include "lua/lua_manager.h"
#include "lua/lua_protected_run.h"
#include "lua/lua_running_thread.h"
#include "lua/lua_value_bridge.h"
#include "types/iapi/iapi_persist.h"

LuaIAPIFactory *LuaIAPIFactory::instance = nullptr;

LuaIAPIFactory::LuaIAPIFactory() {
	ERR_FAIL_COND(instance != __null);
	instance = this;
}

LuaIAPIFactory::~LuaIAPIFactory() {
	for (const String *key = type_info_table.next(nullptr); key; key = type_info_table.next(key)) {
		const TypeInfo &ti = type_info_table.get(*key);
		if (ti.ls && ti.slot != LUA_NOREF) {
			lua_unref_unraised(ti.ls, ti.slot);
		}
	}
	ERR_FAIL_COND(instance != this);
	instance = nullptr;
}

LuaIAPIFactory *LuaIAPIFactory::get_singleton() {
	return instance;
}

void LuaIAPIFactory::register_type(lua_State *p_state, String p_name, int p_position, bool p_cached,
		const IAPI::MethodInfo &p_creation_params) {
	ERR_FAIL_COND(!p_state);
	// A script call that gives no value there has no function to register
	// (the script API passes position 0 for it).
	ERR_FAIL_COND(p_position == 0 || lua_isnone(p_state, p_position));
	// The main thread lives as long as the state; a coroutine that registers
	// may be collected while the type stays.
	lua_State *main = LuaManager::get_main_thread(p_state);
	TypeInfo ti;
	ti.ls = main;
	lua_pushvalue(p_state, p_position);
	if (main != p_state) {
		lua_xmove(p_state, main, 1);
	}
	ti.slot = luaL_ref(main, LUA_REGISTRYINDEX);
	ERR_FAIL_COND(ti.slot == (-2));

	TypeInfo *old = type_info_table.getptr(p_name);
	if (old && old->ls && old->slot != LUA_NOREF) {
		luaL_unref(old->ls, LUA_REGISTRYINDEX, old->slot);
	}
	type_info_table.set(p_name, ti);

	IAPI_Persist *store = IAPI_Persist::get_singleton();
	ERR_FAIL_COND(!store);
	store->register_type(p_name, instance_func, p_cached, p_creation_params, "");
}

IAPIRef LuaIAPIFactory::instance_func(const String &p_type, const Table<String, Variant> &p_params) {
	ERR_FAIL_COND_V(!instance, IRef<IAPI>());
	ERR_FAIL_COND_V(!instance->type_info_table.has(p_type), IRef<IAPI>());
	const TypeInfo &info = instance->type_info_table.get(p_type);
	// (on the thread that runs now: see LuaRunningThread)
	lua_State *ls = LuaRunningThread::of(info.ls);
	int ref = info.slot;
	ERR_FAIL_COND_V(!ls, IRef<IAPI>());
	ERR_FAIL_COND_V(ref == (-2), IRef<IAPI>());

	LuaManager::retop restore(ls);
	if (!lua_checkstack(ls, 6)) {
		return IRef<IAPI>();
	}
	lua_rawgeti(ls, LUA_REGISTRYINDEX, ref);
	lua_pushstring(ls, p_type.utf8().get_data());
	// The caller's table, lent for the call: the creation function can
	// neither delete it nor use it after returning.
	ToluaKestrinLoans loans(ls);
	tolua_kestrin_push_lent(ls, (void *)&p_params, "Table<String,Variant>");
	if (lua_dbcall(ls, 2, 1) != 0) {
		return IRef<IAPI>(); // the handler has printed the error
	}

	// A script class that wraps an engine object by composition holds it
	// under ".c_instance" (read raw: an error raised here would unwind engine
	// code, so no script code may run).
	tolua_kestrin_wrapped_object(ls, -1, true);
	IObjRef object = tolua_toiobj(ls, -1, nullptr);
	if (object.is_null()) {
		return IRef<IAPI>();
	}
	return IAPIRef(object);
}
