// LuaSlot: a counted, shared reference to a Lua value (a callable) in the registry, for binding into engine signal connections.
#ifndef LUA_SLOT_H
#define LUA_SLOT_H

#include <stdint.h>

#include <lua.hpp>

#include "lua/lua_running_thread.h"

// A value: copies share one registry reference and one holder count; the
// registry entry goes when the last holder lets go. Main thread only.
class LuaSlot {
	int ref = LUA_NOREF;
	lua_State *state = nullptr; // null: empty; the other fields are then unused
	int32_t *holders = nullptr;

	void share(const LuaSlot &p_from);

public:
	LuaSlot() {}
	// Takes a reference to the value at the stack index (see init).
	LuaSlot(lua_State *p_state, int p_index);
	LuaSlot(const LuaSlot &p_from);
	LuaSlot &operator=(const LuaSlot &p_from);
	~LuaSlot();

	// Releases the current reference, then shares the other slot's (an empty
	// slot gives an empty one).
	void reference(const LuaSlot &p_from);
	// Releases the current reference, then takes a new registry reference to
	// the value at the stack index and returns it. The stack is unchanged. The
	// slot stays empty (LUA_NOREF) when its count cannot be allocated.
	int init(lua_State *p_state, int p_index);
	// Lets go of the shared reference; the slot is empty afterwards.
	void unreference();

	// Pushes the referenced value onto the thread get_state answers. Only for
	// a slot that is not empty.
	void push_call() const;

	bool is_empty() const { return state == nullptr; }
	// The thread a call through the slot goes to: the one of the slot's state
	// that runs now (LuaRunningThread), null for an empty slot.
	lua_State *get_state() const { return LuaRunningThread::of(state); }
	// The registry reference; LUA_NOREF for an empty slot.
	int get_reference() const { return state ? ref : LUA_NOREF; }
};

#endif
