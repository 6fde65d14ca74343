// LuaSlot: sharing, taking and releasing the registry reference behind script callables bound into signals.
#include "lua/lua_slot.h"

#include "lua/lua_manager.h"
#include "lua/lua_protected_run.h"
#include "os/memory.h"
#include "types/typedefs.h"

LuaSlot::LuaSlot(lua_State *p_state, int p_index) {
	init(p_state, p_index);
}

LuaSlot::LuaSlot(const LuaSlot &p_from) {
	share(p_from);
}

LuaSlot &LuaSlot::operator=(const LuaSlot &p_from) {
	reference(p_from);
	return *this;
}

LuaSlot::~LuaSlot() {
	unreference();
}

void LuaSlot::share(const LuaSlot &p_from) {
	if (!p_from.state) {
		return;
	}
	ref = p_from.ref;
	state = p_from.state;
	holders = p_from.holders;
	(*holders)++;
}

void LuaSlot::reference(const LuaSlot &p_from) {
	// Sharing what is already shared changes nothing (and must not release it first).
	if (&p_from == this || (state && holders == p_from.holders)) {
		return;
	}
	unreference();
	share(p_from);
}

int LuaSlot::init(lua_State *p_state, int p_index) {
	unreference();
	int32_t *count = (int32_t *)Memory::alloc_static(sizeof(int32_t), "");
	ERR_FAIL_COND_V(!count, LUA_NOREF);
	*count = 1;
	lua_pushvalue(p_state, p_index);
	ref = luaL_ref(p_state, LUA_REGISTRYINDEX);
	// A coroutine's thread can be collected while the slot lives; the main
	// thread shares its registry and lives as long as the state.
	state = LuaManager::get_main_thread(p_state);
	holders = count;
	return ref;
}

void LuaSlot::unreference() {
	if (!state) {
		return;
	}
	if (--(*holders) == 0) {
		lua_unref_unraised(state, ref);
		Memory::free_static(holders);
	}
	state = nullptr;
	holders = nullptr;
	ref = LUA_NOREF;
}

void LuaSlot::push_call() const {
	ERR_FAIL_COND(!state);
	lua_rawgeti(get_state(), LUA_REGISTRYINDEX, ref);
}
