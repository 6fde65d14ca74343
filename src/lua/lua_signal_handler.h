// LuaSignalHandler: the signal target that turns an emission of an engine signal into a call of a Lua function.
#ifndef LUA_SIGNAL_HANDLER_H
#define LUA_SIGNAL_HANDLER_H

#include <lua.hpp>

#include "lua/lua_slot.h"
#include "types/signals/signal_target.h"
#include "types/string/rstring.h"

// Keeps a script object's connections: every connection it made targets it,
// so destroying or clearing the handler drops them all. Made only through the
// replaceable factory create, which the script API's registration sets.
class LuaSignalHandler : public SignalTarget {
public:
	typedef LuaSignalHandler *(*CreateFunc)();
	// Null until the script API is registered into a state.
	static CreateFunc create;
	// A new handler through the factory; null when there is none yet.
	static LuaSignalHandler *create_handler() { return create ? create() : nullptr; }

	// Connects the Lua value at the stack index (the callable) to the signal,
	// which must be a signal of the named type exactly as the script API
	// registers it. The connection id, or -1 when the type is not supported.
	int connect_signal(lua_State *L, void *p_signal, const String &p_type, int p_index);
	// The script form: the signal is the userdata at p_signal_index, and its
	// registered type must be p_type (a mismatch is refused with -1, since the
	// type name decides how the pointer is used).
	int connect_signal(lua_State *L, int p_signal_index, const String &p_type, int p_index);
	// Drops every connection whose target is this handler.
	void clear_connections() { SignalTarget::clear_connections(); }

	virtual int connect_signal_internal(void *p_signal, const String &p_type, const LuaSlot &p_slot) = 0;
	virtual ~LuaSignalHandler() {}
};

// The engine's handler: one slot per supported signal type. On every emission
// the slot calls the Lua callable with the signal's arguments, through a
// protected call with the handler "print_traceback", and leaves the Lua stack
// as it found it; results are discarded. Emitted where no Lua error may leave
// (NoRaiseScope), the pushes of the call run in a protected call too, and an
// error of theirs waits for the running script (LuaPendingError).
class LuaSignalHandler__kestrin : public LuaSignalHandler {
public:
	// Made with the engine allocator; the caller owns it.
	static LuaSignalHandler *create();

	int connect_signal_internal(void *p_signal, const String &p_type, const LuaSlot &p_slot) override;

	template <class... P>
	void slot(P... p_args, LuaSlot p_slot);
	template <class... P>
	int connect_as(void *p_signal, const LuaSlot &p_slot);

private:
	template <class... P>
	void emit_to(lua_State *L, P... p_args, const LuaSlot &p_slot);
	template <class... P>
	void call_slot(lua_State *L, P... p_args, const LuaSlot &p_slot);
};

#endif
