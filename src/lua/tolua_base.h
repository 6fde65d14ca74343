// ToluaBase: what every script-overridable hook class adds to its engine class: the bound script instance and the dispatch of a hook to the script's override.
#ifndef TOLUA_BASE_H
#define TOLUA_BASE_H

#include <lua.hpp>

// Second base of every Lua__ hook class; no virtual operations. A hook asks
// the bound instance for a Lua function of the operation's name and calls it;
// without one (or when the call fails) the engine's own operation answers.
//
// No Lua error ever unwinds through a hook: the lookup and the override run in
// protected calls (an override's error is printed by "print_traceback" and the
// engine's own result, or the neutral value, is answered), and the error of an
// operation that is abstract in the engine is deferred to the script API
// function through which the script reached the engine (tolua_kestrin_return),
// where no engine frame is left to unwind.
class ToluaBase {
	int instance_ref = LUA_NOREF; // registry reference to the bound instance
	lua_State *lua_state = nullptr; // null until bound

	mutable int in_use = 0; // overrides of this object running right now
	static int override_depth; // overrides running right now, innermost last
	static char deferred_error[256]; // "" when none
	static int deferred_depth;

public:
	// Binds the object to the Lua value at the index (a second binding
	// replaces the first). The state kept is the main thread of L's state.
	void tolua__set_instance(lua_State *L, int p_index);
	bool tolua_is_bound() const { return lua_state != nullptr; }
	lua_State *tolua_hook_state() const { return lua_state; }
	// True while the engine runs an override of this object: a script may
	// not delete it then (the engine is still inside it).
	bool tolua_in_use() const { return in_use > 0; }

	// The lookup step of a hook. True when the bound instance has an override
	// (a Lua function that is not a native one): the override and the instance
	// are then pushed, and p_top holds the stack top to restore afterwards.
	bool push_method(const char *p_name, int *r_top) const;
	// Calls the override with the instance and p_nargs pushed arguments. True
	// with p_nresults results on the stack; false (stack restored to p_top)
	// when the override raised an error.
	bool call_method(int p_top, int p_nargs, int p_nresults) const;
	// Restores the stack after the results were read.
	void end_method(int p_top) const;
	// An abstract operation without an override: defers the error
	// "pure-virtual method <class>::<method> not implemented." (or the unbound
	// form) to the script API function that is returning.
	void pure_method(const char *p_class, const char *p_method) const;

	// Runs the script class system's finalisation of the bound instance and
	// releases the reference. Called by the hook class's destructor.
	void tolua_release_instance();

	// For the script API functions: raises a deferred error that belongs to
	// the current level (hooks running under an override keep theirs), else
	// returns p_results. Only called where no C++ object needs destruction.
	static int raise_deferred(lua_State *L, int p_results);
	static bool has_deferred_error();

	ToluaBase() {}
	// A copy is unbound.
	ToluaBase(const ToluaBase &) {}
	ToluaBase &operator=(const ToluaBase &) { return *this; }
	~ToluaBase();
};

#endif
