// The hook dispatch shared by every Lua__ hook class: lookup, protected call of the override, and the errors they leave for the calling script.
#include "lua/tolua_base.h"

#include <stdio.h>
#include <string.h>

#include "lua/bindings/binding_support.h"
#include "lua/lua_manager.h"
#include "lua/lua_pending_error.h"
#include "lua/lua_protected_run.h"
#include "lua/lua_running_thread.h"
#include "lua/lua_value_bridge.h"
#include "main/main.h"

int ToluaBase::weak_count = 0;

namespace {

// instance[name], run protected: the instance's metatables (the script class
// chain, then the engine class's bound functions) may raise while indexing.
// The name is a string, or a light userdata (its C string) pushed here:
// pushing it allocates, and an allocation may step the collector, whose
// finalisers may raise too.
int lookup_field(lua_State *L) {
	if (lua_islightuserdata(L, 2)) {
		const char *name = static_cast<const char *>(lua_touserdata(L, 2));
		lua_settop(L, 1);
		lua_pushstring(L, name);
	}
	lua_gettable(L, 1);
	return 1;
}

// The registry key of the state's lookup_field function.
char lookup_key;

// Pushes lookup_field without allocating once it is made (false: not pushed).
bool push_lookup(lua_State *L) {
	return lua_push_kept_function(L, &lookup_key, lookup_field);
}

int absolute_index(lua_State *L, int p_index) {
	if (p_index < 0 && p_index > LUA_REGISTRYINDEX) {
		return lua_gettop(L) + p_index + 1;
	}
	return p_index;
}

// The registry tables of instances bound to their own userdata: strongly held
// ones and weakly held ones by hook object, and the hook object by userdata.
char strong_key;
char weak_key;
char owner_key;
// Set once the state has the collection sentinel.
char sentinel_key;

// Pushes the registry table under the key, made with the weak mode first.
void push_table(lua_State *L, char *p_key, const char *p_mode) {
	lua_pushlightuserdata(L, p_key);
	lua_rawget(L, LUA_REGISTRYINDEX);
	if (lua_istable(L, -1)) {
		return;
	}
	lua_pop(L, 1);
	lua_newtable(L);
	if (p_mode) {
		lua_newtable(L);
		lua_pushstring(L, "__mode");
		lua_pushstring(L, p_mode);
		lua_rawset(L, -3);
		lua_setmetatable(L, -2);
	}
	lua_pushlightuserdata(L, p_key);
	lua_pushvalue(L, -2);
	lua_rawset(L, LUA_REGISTRYINDEX);
}

// Pushes the registry table under the key when it exists; false (nothing
// pushed) when it does not. Allocates nothing.
bool push_existing_table(lua_State *L, char *p_key) {
	lua_pushlightuserdata(L, p_key);
	lua_rawget(L, LUA_REGISTRYINDEX);
	if (lua_istable(L, -1)) {
		return true;
	}
	lua_pop(L, 1);
	return false;
}

// table[key] = nil in the registry table under p_table, the key the value on
// top (popped). Allocates nothing: an absent key is left absent.
void clear_entry(lua_State *L, char *p_table) {
	if (push_existing_table(L, p_table)) {
		lua_pushvalue(L, -2);
		lua_rawget(L, -2);
		bool present = !lua_isnil(L, -1);
		lua_pop(L, 1);
		if (present) {
			lua_pushvalue(L, -2);
			lua_pushnil(L);
			lua_rawset(L, -3);
		}
		lua_pop(L, 1);
	}
	lua_pop(L, 1);
}

// table[key] = value in the registry table under p_table; the key and the
// value are the stack values at the indices (0 for nil).
void set_entry(lua_State *L, char *p_table, const char *p_mode, const void *p_key, int p_value) {
	p_value = absolute_index(L, p_value);
	push_table(L, p_table, p_mode);
	lua_pushlightuserdata(L, (void *)p_key);
	if (p_value) {
		lua_pushvalue(L, p_value);
	} else {
		lua_pushnil(L);
	}
	lua_rawset(L, -3);
	lua_pop(L, 1);
}

// True when the value at the index is the userdata that tolua_pushiobj made
// for the object, with its keep-alive box.
bool is_own_userdata(lua_State *L, int p_index, IObj *p_object) {
	if (!p_object || lua_type(L, p_index) != LUA_TUSERDATA || lua_objlen(L, p_index) < sizeof(void *)) {
		return false;
	}
	if (*(void **)lua_touserdata(L, p_index) != (void *)p_object) {
		return false;
	}
	int top = lua_gettop(L);
	tolua_push_irefbox(L);
	lua_pushvalue(L, p_index);
	lua_rawget(L, -2);
	bool boxed = !lua_isnil(L, -1);
	lua_settop(L, top);
	return boxed;
}

} // namespace

// Instances bound to their own userdata -------------------------------------

ToluaBase *ToluaBase::owner_of(lua_State *L, int p_userdata) {
	p_userdata = absolute_index(L, p_userdata);
	push_table(L, &owner_key, "k");
	lua_pushvalue(L, p_userdata);
	lua_rawget(L, -2);
	ToluaBase *owner = (ToluaBase *)lua_touserdata(L, -1);
	lua_pop(L, 2);
	return owner;
}

// Moves the own userdata at the index into the table of the hold.
void ToluaBase::set_own_hold(lua_State *L, int p_userdata, Hold p_hold) {
	p_userdata = absolute_index(L, p_userdata);
	bool strong = p_hold == HOLD_OWN_STRONG || p_hold == HOLD_OWN_PINNED;
	set_entry(L, strong ? &weak_key : &strong_key, strong ? "v" : nullptr, this, 0);
	set_entry(L, strong ? &strong_key : &weak_key, strong ? nullptr : "v", this, p_userdata);
	weak_count += (p_hold == HOLD_OWN_WEAK) - (hold == HOLD_OWN_WEAK);
	hold = p_hold;
}

namespace {

// True while the engine runs the object of the userdata at the index (its
// keep-alive box names it): releasing the box then destroys nothing.
bool runs_now(lua_State *L, int p_userdata) {
	int top = lua_gettop(L);
	tolua_push_irefbox(L);
	lua_pushvalue(L, p_userdata);
	lua_rawget(L, -2);
	IObjRef *box = lua_isuserdata(L, -1) ? (IObjRef *)tolua_tousertype(L, -1, nullptr) : nullptr;
	bool runs = tolua_kestrin_in_use(box);
	lua_settop(L, top);
	return runs;
}

} // namespace

// The collector of a hook class whose objects bind their own userdata runs
// this first (the class's own collector is its upvalue). Lua is letting go of
// a weakly held instance: unless the engine has taken the object meanwhile,
// the object is let go while the instance is still bound, so that its
// predelete override runs, and the destructor then finalises the instance
// (the order of delete). Any other userdata of the class lets its
// object go as well: its collection is the cycle that finds it dropped, and
// Lua frees it only a cycle later. The collection is an entry of its own: an
// override's error in it belongs to no script call (it is printed there).
int ToluaBase::own_collected(lua_State *L) {
	if (!tolua_kestrin_being_collected(L, 1)) {
		return 0; // a script calling the event: nothing is collected
	}
	LuaPendingError::Collection collection;
	ToluaBase *owner = owner_of(L, 1);
	if (owner && owner->hold == HOLD_OWN_WEAK) {
		if (tolua_iobj_held_elsewhere(L, 1)) {
			// The engine took the object where no conversion saw it. The
			// userdata lives on; Lua will not offer it for collection again,
			// so it is kept for as long as the object lives.
			owner->set_own_hold(L, 1, HOLD_OWN_PINNED);
		} else if (runs_now(L, 1)) {
			// (Its box stays until the operation ends: the instance goes now.)
			LuaManager::finalize(L, 1);
			owner->unbind(L, 1);
		} else {
			// (held where its hooks find it until the destructor unbinds it)
			owner->set_own_hold(L, 1, HOLD_OWN_STRONG);
			lua_settop(L, 1);
			// Destroys the object as delete does: its predelete first, while
			// what it says still reaches the instance's connections, then
			// the instance's finalisers as the destructor unbinds it.
			tolua_kestrin_release_iobj(L, 1);
		}
	} else if (!owner) {
		tolua_kestrin_release_iobj(L, 1); // may destroy the object (unless it is running)
	}
	lua_settop(L, 1);
	lua_pushvalue(L, lua_upvalueindex(1));
	if (lua_isfunction(L, -1)) {
		lua_pushvalue(L, 1);
		lua_call(L, 1, 0);
	}
	return 0;
}

void ToluaBase::settle_holds(lua_State *L) {
	int top = lua_gettop(L);
	sweep(L);
	lua_settop(L, top);
}

// Once per collection cycle (the state's cycle sentinel runs it): instances
// whose objects only Lua holds now turn weak; weak ones that the engine holds
// turn strong.
int ToluaBase::sweep(lua_State *L) {
	for (int pass = 0; pass < 2; pass++) {
		bool from_strong = pass == 0;
		push_table(L, from_strong ? &strong_key : &weak_key, from_strong ? nullptr : "v");
		int table = lua_gettop(L);
		lua_pushnil(L);
		while (lua_next(L, table)) {
			ToluaBase *owner = (ToluaBase *)lua_touserdata(L, -2);
			if (owner && !lua_isnil(L, -1)) {
				if (from_strong && owner->hold == HOLD_OWN_STRONG && !tolua_iobj_held_elsewhere(L, -1)) {
					owner->set_own_hold(L, -1, HOLD_OWN_WEAK);
				} else if (!from_strong && owner->hold == HOLD_OWN_WEAK && tolua_iobj_held_elsewhere(L, -1)) {
					owner->set_own_hold(L, -1, HOLD_OWN_STRONG);
				}
			}
			lua_pop(L, 1);
		}
		lua_settop(L, table - 1);
	}
	return 0;
}

void ToluaBase::push_instance(lua_State *L) const {
	switch (hold) {
		case HOLD_REF:
			lua_rawgeti(L, LUA_REGISTRYINDEX, instance_ref);
			return;
		case HOLD_OWN_STRONG:
		case HOLD_OWN_PINNED:
		case HOLD_OWN_WEAK:
			push_table(L, hold == HOLD_OWN_WEAK ? &weak_key : &strong_key, hold == HOLD_OWN_WEAK ? "v" : nullptr);
			lua_pushlightuserdata(L, (void *)this);
			lua_rawget(L, -2);
			lua_remove(L, -2);
			return;
		case HOLD_NONE:
			break;
	}
	lua_pushnil(L);
}

void ToluaBase::unbind(lua_State *L, int p_userdata) {
	// Destructors call it, also while a Lua error unwinds them: it allocates
	// nothing and calls nothing, so no error (a finaliser's while the
	// collector steps, out of memory) can come of it. (The tables exist while
	// an instance is held; a reference's slot exists until it is released,
	// and the first release of a state's references is made protected.)
	if (hold == HOLD_REF) {
		lua_unref_unraised(L, instance_ref);
	} else if (hold != HOLD_NONE) {
		// (A weakly held userdata that Lua is collecting is gone from the weak
		// table already: the collector names it.)
		if (p_userdata) {
			lua_pushvalue(L, p_userdata);
		} else if (push_existing_table(L, hold == HOLD_OWN_WEAK ? &weak_key : &strong_key)) {
			lua_pushlightuserdata(L, (void *)this);
			lua_rawget(L, -2);
			lua_remove(L, -2);
		} else {
			lua_pushnil(L);
		}
		if (!lua_isnil(L, -1)) {
			lua_pushvalue(L, -1);
			clear_entry(L, &owner_key);
		}
		lua_pop(L, 1);
		lua_pushlightuserdata(L, (void *)this);
		lua_pushvalue(L, -1);
		clear_entry(L, &strong_key);
		clear_entry(L, &weak_key);
		weak_count -= hold == HOLD_OWN_WEAK;
	}
	instance_ref = LUA_NOREF;
	hold = HOLD_NONE;
	lua_state = nullptr;
}

void ToluaBase::note_engine_hold(lua_State *L, int p_index) {
	if (weak_count == 0 || lua_type(L, p_index) != LUA_TUSERDATA) {
		return;
	}
	ToluaBase *owner = owner_of(L, p_index);
	if (owner && owner->hold == HOLD_OWN_WEAK) {
		owner->set_own_hold(L, p_index, HOLD_OWN_STRONG);
	}
}

void ToluaBase::note_engine_holders(lua_State *L, int p_last) {
	for (int i = 1; i <= p_last && weak_count > 0; i++) {
		if (lua_type(L, i) != LUA_TUSERDATA) {
			continue;
		}
		ToluaBase *owner = owner_of(L, i);
		if (owner && owner->hold == HOLD_OWN_WEAK && tolua_iobj_held_elsewhere(L, i)) {
			owner->set_own_hold(L, i, HOLD_OWN_STRONG);
		}
	}
}

// Binding and dispatch ------------------------------------------------------

void (*ToluaBase::instance_bound_hook)(IObj *p_object) = nullptr;

void ToluaBase::tolua__set_instance(lua_State *L, int p_index, IObj *p_object) {
	bind_instance(L, p_index, p_object);
	if (instance_bound_hook && p_object) {
		instance_bound_hook(p_object);
	}
}

void ToluaBase::bind_instance(lua_State *L, int p_index, IObj *p_object) {
	p_index = absolute_index(L, p_index);
	if (lua_state) {
		unbind(LuaRunningThread::of(lua_state));
	}
	lua_State *main = LuaManager::get_main_thread(L);
	lua_state = main;
	if (!is_own_userdata(L, p_index, p_object)) {
		lua_pushvalue(L, p_index);
		instance_ref = luaL_ref(L, LUA_REGISTRYINDEX);
		hold = HOLD_REF;
		return;
	}
	push_table(L, &owner_key, "k");
	lua_pushvalue(L, p_index);
	lua_pushlightuserdata(L, this);
	lua_rawset(L, -3);
	lua_pop(L, 1);
	set_own_hold(L, p_index, tolua_iobj_held_elsewhere(L, p_index) ? HOLD_OWN_STRONG : HOLD_OWN_WEAK);

	// The userdata's class collector learns to let go of such instances.
	int top = lua_gettop(L);
	if (lua_getmetatable(L, p_index)) {
		lua_pushstring(L, "__gc");
		lua_rawget(L, -2);
		if (lua_tocfunction(L, -1) != own_collected) {
			lua_pushstring(L, "__gc");
			lua_insert(L, -2);
			lua_pushcclosure(L, own_collected, 1);
			lua_rawset(L, -3);
		}
	}
	lua_settop(L, top);

	// One sentinel per state starts the sweeps.
	lua_pushlightuserdata(L, &sentinel_key);
	lua_rawget(L, LUA_REGISTRYINDEX);
	bool swept = lua_toboolean(L, -1) != 0;
	lua_pop(L, 1);
	if (!swept) {
		lua_pushlightuserdata(L, &sentinel_key);
		lua_pushboolean(L, 1);
		lua_rawset(L, LUA_REGISTRYINDEX);
		tolua_kestrin_start_cycle_sentinel(L, sweep);
	}
}

bool ToluaBase::push_method(const char *p_name, int *r_top) const {
	if (!lua_state) {
		return false;
	}
	lua_State *L = tolua_hook_state();
	*r_top = lua_gettop(L);
	if (!lua_checkstack_unraised(L, 8)) {
		return false;
	}
	// A hook that C++ calls where no Lua code runs on the thread has no
	// catcher below it: then nothing before the protected call allocates.
	// Else a finaliser's error while the lookup and the name are pushed
	// reaches the running code's own pcall, as any error of the engine's
	// calls into Lua does.
	// Where no Lua error may leave (a destructor, NoRaiseScope) there is
	// none either, whatever runs below.
	lua_Debug running;
	bool catcher_below = !NoRaiseScope::is_open() && lua_getstack(L, 0, &running) != 0;
	if (catcher_below) {
		lua_pushcfunction(L, lookup_field);
	} else if (!push_lookup(L)) {
		return false;
	}
	push_instance(L);
	if (lua_isnil(L, -1)) {
		lua_settop(L, *r_top);
		return false;
	}
	if (hold == HOLD_OWN_WEAK && tolua_iobj_held_elsewhere(L, -1)) {
		// The engine calls an object that only Lua was known to hold.
		const_cast<ToluaBase *>(this)->set_own_hold(L, -1, HOLD_OWN_STRONG);
	}
	if (catcher_below) {
		lua_pushstring(L, p_name);
	} else {
		lua_pushlightuserdata(L, const_cast<char *>(p_name));
	}
	// The override's handler goes below the lookup, and stays for the
	// override's call: a script's metamethod that fails here fails the
	// override, and its error takes the override's path (printed with its
	// traceback, then waiting for the running script).
	int handler = *r_top + 1;
	LuaPendingError::push_override_handler(L);
	lua_insert(L, handler);
	int status;
	{
		// (script metamethods may run here, and call the engine)
		LuaPendingError::Entry entry;
		NoRaiseScope::Caught caught;
		status = lua_pcall(L, 2, 1, handler);
	}
	if (status != 0) {
		// The engine goes on with its own answer, as for an override's error.
		LuaPendingError::record_failure(L, status);
		lua_settop(L, *r_top);
		return false;
	}
	// Nil, or a native function (the binding of the engine's own operation):
	// no override.
	if (!lua_isfunction(L, -1) || lua_iscfunction(L, -1)) {
		lua_settop(L, *r_top);
		return false;
	}
	push_instance(L);
	return true;
}

bool ToluaBase::call_method(int p_top, int p_nargs, int p_nresults) const {
	lua_State *L = tolua_hook_state();
	// The handler the lookup ran under is below the override (the instance
	// is its first argument).
	int handler = lua_gettop(L) - p_nargs - 2;
	lua_checkstack_unraised(L, 4);
	int status;
	{
		HookScope running(this);
		LuaPendingError::Entry entry;
		NoRaiseScope::Caught caught;
		status = lua_pcall(L, p_nargs + 1, p_nresults, handler);
	}
	if (status != 0) {
		// The engine goes on with its own answer; the script that called
		// into it gets the error when the engine returns to it.
		LuaPendingError::record_failure(L, status);
		lua_settop(L, p_top);
		return false;
	}
	lua_remove(L, handler);
	return true;
}

void ToluaBase::end_method(int p_top) const {
	lua_settop(tolua_hook_state(), p_top);
}

void ToluaBase::pure_method(const char *p_class, const char *p_method) const {
	char text[256];
	if (lua_state) {
		snprintf(text, sizeof(text), "pure-virtual method %s::%s not implemented.", p_class, p_method);
	} else {
		snprintf(text, sizeof(text), "pure-virtual method %s::%s called with no lua_state.", p_class, p_method);
	}
	LuaPendingError::record_text(lua_state, text);
	// The error waits for the script code running now, which gets it as its
	// call into the engine returns; unless that call is a main loop's run,
	// which would never return to it: the run ends after this call.
	if (Main::running_script_waits_for_run()) {
		Main::request_stop();
	}
}

void ToluaBase::tolua_release_instance() {
	if (!lua_state) {
		return;
	}
	lua_State *L = tolua_hook_state();
	// Run by the hook class's destructor: an error (a finaliser's, out of
	// memory) stops here and never unwinds it.
	lua_run_protected(
			L, [](lua_State *p_state, void *p_self) {
				const ToluaBase *self = static_cast<const ToluaBase *>(p_self);
				self->push_instance(p_state);
				if (!lua_isnil(p_state, -1)) {
					LuaManager::finalize(p_state, -1);
				}
			},
			this);
	unbind(L);
}

int ToluaBase::raise_deferred(lua_State *L, int p_results) {
	return LuaPendingError::raise(L, p_results);
}

ToluaBase::~ToluaBase() {
	if (lua_state) {
		unbind(LuaRunningThread::of(lua_state));
	}
}
