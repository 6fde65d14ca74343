// ToluaBase: what every script-overridable hook class adds to its engine class: the bound script instance and the dispatch of a hook to the script's override.
#ifndef TOLUA_BASE_H
#define TOLUA_BASE_H

#include <lua.hpp>

#include "lua/lua_protected_run.h"
#include "lua/lua_running_thread.h"

class IObj;

// Second base of every Lua__ hook class; no virtual operations. A hook asks
// the bound instance for a Lua function of the operation's name and calls it;
// without one (or when the call fails) the engine's own operation answers.
//
// No Lua error ever unwinds through a hook: the lookup and the override run in
// protected calls, and the engine's own result, or the neutral value, is
// answered. An override's error (printed with its traceback where it
// happened) and that of an operation abstract in the engine without one are
// raised by the script API function through which the script reached the
// engine (tolua_kestrin_return), where no engine frame is left to unwind
// (LuaPendingError).
//
// A counted object bound to its own userdata (what the script class library
// does) would keep that userdata, and the userdata's keep-alive box the object,
// for ever. Such an instance is held strongly only while something besides
// Lua's box holds the object; while Lua alone does, it is held weakly, and when
// Lua collects the userdata the object goes as delete ends it: predelete, then
// the finalisers. The hold turns strong wherever the engine may take the object
// from a script (tolua_toiobj, the wrappers of functions given objects, a hook
// the engine calls) and weak again, once the engine has let go, at the next
// collection.
class ToluaBase {
	enum Hold {
		HOLD_NONE, // unbound
		HOLD_REF, // any other value, by a registry reference
		HOLD_OWN_STRONG, // the own userdata, strongly
		HOLD_OWN_WEAK, // the own userdata, weakly: Lua alone holds the object
		HOLD_OWN_PINNED, // the own userdata, strongly for good (see own_collected)
	};

	int instance_ref = LUA_NOREF; // registry reference to the bound instance (HOLD_REF)
	lua_State *lua_state = nullptr; // null until bound
	Hold hold = HOLD_NONE;

	mutable int in_use = 0; // hooks of this object running right now
	static int weak_count; // objects of any state held weakly now

	// Pushes the bound instance (nil when a weakly held one is gone).
	void push_instance(lua_State *L) const;
	// Forgets the instance without finalising it; p_userdata, when not 0, is
	// the stack index of the own userdata.
	// Allocates nothing and calls nothing: no Lua error can come of it.
	void unbind(lua_State *L, int p_userdata = 0);
	void set_own_hold(lua_State *L, int p_userdata, Hold p_hold);
	static ToluaBase *owner_of(lua_State *L, int p_userdata);
	void bind_instance(lua_State *L, int p_index, IObj *p_object);
	static int own_collected(lua_State *L);
	static int sweep(lua_State *L);

public:
	// Binds the object to the Lua value at the index (a second binding
	// replaces the first). The state kept is the main thread of L's state.
	// p_object is the hook object as a counted object, null for other classes.
	void tolua__set_instance(lua_State *L, int p_index, IObj *p_object = nullptr);
	// Called with the counted object once it is bound to another instance,
	// whose overrides may answer differently; null: nothing is told.
	static void (*instance_bound_hook)(IObj *p_object);
	bool tolua_is_bound() const { return lua_state != nullptr; }
	// The thread a hook's Lua calls go to: the one of the bound state that
	// runs now (a coroutine's, while a script's resume runs it), so that an
	// error raised on the way reaches the running code's own pcall.
	lua_State *tolua_hook_state() const { return LuaRunningThread::of(lua_state); }
	// True while the engine runs a hook of this object: a script may not
	// delete it then, nor the collector free it (the engine is still inside it).
	bool tolua_in_use() const { return in_use > 0; }

	// Marks the object in use for the whole of one of its hooks: the lookup,
	// the pushes of the arguments and the reading of the results may run the
	// collector too, and the engine goes on with the object afterwards.
	// (A Lua error that unwinds the hook ends the use as it passes.)
	class HookScope {
		const ToluaBase *object;

	public:
		explicit HookScope(const ToluaBase *p_object) :
				object(p_object) {
			object->in_use++;
		}
		~HookScope() {
			object->in_use--;
		}
		HookScope(const HookScope &) = delete;
		HookScope &operator=(const HookScope &) = delete;
	};

	// The lookup step of a hook. True when the bound instance has an override
	// (a Lua function that is not a native one): the error handler of its
	// call, the override and the instance are then pushed, and p_top holds
	// the stack top to restore afterwards.
	// A lookup that raises (a script's metamethod) fails as the override
	// would: its error is printed and waits for the script, and the engine's
	// own operation answers.
	bool push_method(const char *p_name, int *r_top) const;
	// Runs p_push(), the pushes of the override's arguments: where no Lua
	// error may leave (NoRaiseScope), in a protected call whose error waits
	// for the running script; false then, with the stack back at p_top.
	template <class F>
	bool push_arguments(int p_top, F &p_push) const {
		lua_State *L = tolua_hook_state();
		int status = lua_run_unraised(
				L, 0, [](lua_State *, void *p_work) { (*static_cast<F *>(p_work))(); }, &p_push);
		if (status != 0) {
			lua_keep_unraised_error(L, status);
			lua_settop(L, p_top);
			return false;
		}
		return true;
	}
	// Calls the override with the instance and p_nargs pushed arguments (the
	// handler push_method left below them). True
	// with p_nresults results on the stack; false (stack restored to p_top)
	// when the override raised an error, which then waits for the script code
	// that called into the engine.
	bool call_method(int p_top, int p_nargs, int p_nresults) const;
	// Restores the stack after the results were read.
	void end_method(int p_top) const;
	// An abstract operation without an override: defers the error
	// "pure-virtual method <class>::<method> not implemented." (or the unbound
	// form) to the script API function that is returning, and when the
	// script code it waits for is the one that started the running main loop
	// asks the loop to stop (Main::request_stop), as the loop itself made the call.
	void pure_method(const char *p_class, const char *p_method) const;

	// Runs the script class system's finalisation of the bound instance and
	// releases the reference. Called by the hook class's destructor.
	void tolua_release_instance();

	// Before a full collection: instances whose objects only Lua holds now
	// turn weak (as each cycle's end turns them), so that the collection
	// that finds one dropped lets its object go.
	static void settle_holds(lua_State *L);

	// For the script API functions: raises the error that waits for the
	// script code calling it (LuaPendingError::raise), else returns
	// p_results. Only called where no C++ object needs destruction.
	static int raise_deferred(lua_State *L, int p_results);
	// For the wrappers of functions that were given objects: the weakly held
	// script objects among the values 1 .. p_last that the engine holds now
	// keep their instances strongly.
	static void note_engine_holders(lua_State *L, int p_last);
	// For a conversion that gives the engine a reference to the object of the
	// userdata at the index: its script instance, if weakly held, is held
	// strongly from now on.
	static void note_engine_hold(lua_State *L, int p_index);

	ToluaBase() {}
	// A copy is unbound.
	ToluaBase(const ToluaBase &) {}
	ToluaBase &operator=(const ToluaBase &) { return *this; }
	~ToluaBase();
};

#endif
