// The engine's signal handler: the supported signal types, how each one's arguments reach Lua, and the connections it makes.
#include "lua/lua_signal_handler.h"

#include "lua/bindings/object_life.h"
#include "lua/bindings/owned_push.h"

#include <stdio.h>
#include <string.h>

#include <type_traits>

#include <tolua++.h>

#include "gui/base/gui_types.h"
#include "gui/widgets/button_group.h"
#include "lua/lua_manager.h"
#include "lua/lua_protected_run.h"
#include "lua/lua_value_bridge.h"
#include "os/memory.h"
#include "scene/nodes/node.h"
#include "types/iapi/iapi.h"
#include "types/list.h"
#include "types/signals/signals.h"
#include "types/variant.h"

// Connects script callables to engine signals and carries each emission over to Lua. The signal's
// registered type name selects a row of signal_rows, whose connect_as instance casts the raw
// signal pointer and binds the LuaSlot as an extra last argument of slot. When the signal fires,
// slot picks the Lua state, emit_to makes stack room and opens a loan scope where one is needed,
// and call_slot pushes the callable, then its arguments through SignalArg, and calls it. One
// parameter list P serves both the cast and the pushes, so a row's list has to match the type its
// text names.
class NarrowPair;
namespace GUI {
class MenuButton;
}

// Starts null, so it has to be set before a handler can be made through it.
LuaSignalHandler::CreateFunc LuaSignalHandler::create = nullptr;

// How one signal argument type is pushed to the callable. A signal type of a
// later subsystem adds the specialisations of its argument types here, and its
// row to the table below.
template <class T>
struct SignalArg;

// The general SignalArg has no definition, so a table row with an argument type that lacks a
// specialisation does not compile. With Lua's usual double numbers, whole values arrive exactly up
// to 2^53, which matters for unsigned long alone among these types.
#define KESTRIN_SIGNAL_NUMBER(m_type)                                                   \
	template <>                                                                        \
	struct SignalArg<m_type> {                                                         \
		static void push(lua_State *L, m_type p_value) { lua_pushnumber(L, (lua_Number)p_value); } \
	};
KESTRIN_SIGNAL_NUMBER(int)
KESTRIN_SIGNAL_NUMBER(float)
KESTRIN_SIGNAL_NUMBER(double)
KESTRIN_SIGNAL_NUMBER(unsigned int)
KESTRIN_SIGNAL_NUMBER(unsigned long)
#undef KESTRIN_SIGNAL_NUMBER

template <>
struct SignalArg<bool> {
	// Kept apart from the numbers because 0 counts as true in Lua: a false sent as a number would
	// pass a script's test.
	static void push(lua_State *L, bool p_value) { lua_pushboolean(L, p_value); }
};
template <>
struct SignalArg<String> {
	// The UTF-8 buffer is a temporary that lives until the end of this statement, which is enough
	// because lua_pushstring makes its own copy. The text ends at the first zero byte.
	static void push(lua_State *L, const String &p_value) { lua_pushstring(L, p_value.utf8().get_data()); }
};
// Templates select by exact type, so const String & does not find the String specialisation unless
// it inherits its push.
template <>
struct SignalArg<const String &> : SignalArg<String> {};
template <>
struct SignalArg<void *> {
	// Only the address goes over, with no type and no hold on what it points to.
	static void push(lua_State *L, void *p_value) { lua_pushlightuserdata(L, p_value); }
};
// A Variant goes over as a value of its own: the script cannot change the emitter's.
template <>
struct SignalArg<const Variant &> {
	static void push(lua_State *L, const Variant &p_value) { tolua_pushVariant(L, Variant(p_value)); }
};
template <>
struct SignalArg<Variant &> : SignalArg<const Variant &> {};
// Lists and hints are the emitter's own objects, seen through their script API.
template <>
struct SignalArg<List<IAPI::MethodInfo> *> {
	static void push(lua_State *L, List<IAPI::MethodInfo> *p_value) { tolua_pushusertype(L, p_value, "List<IAPI::MethodInfo>"); }
};
template <>
struct SignalArg<List<IAPI::PropertyInfo> *> {
	static void push(lua_State *L, List<IAPI::PropertyInfo> *p_value) { tolua_pushusertype(L, p_value, "List<IAPI::PropertyInfo>"); }
};
template <>
struct SignalArg<IAPI::PropertyHint &> {
	// The address is that of the emitter's own hint only because P stays a reference through slot,
	// emit_to and call_slot. Passed by value anywhere on that path, the script would fill in a
	// copy that is then lost.
	static void push(lua_State *L, IAPI::PropertyHint &p_value) { tolua_pushusertype(L, &p_value, "IAPI::PropertyHint"); }
};
template <>
struct SignalArg<const List<Variant> &> {
	static void push(lua_State *L, const List<Variant> &p_value) {
		// The cast drops const only to fit the parameter; the registered type name carries it to
		// the script instead.
		tolua_pushusertype(L, (void *)&p_value, "const List<Variant>");
	}
};

// Engine objects that a signal names by pointer are lent to the callable for
// the call: a script that keeps one past it holds a view that stops working,
// never a pointer to what the emitter may free next.
template <class T>
struct SignalLends : std::false_type {};
// Defines the push and the SignalLends mark together, because emit_to opens the loan scope by that
// mark: a lent type without it would be pushed with no ToluaKestrinLoans around its call.
#define KESTRIN_SIGNAL_LENT(m_type, m_name)                                                \
	template <>                                                                           \
	struct SignalArg<m_type *> {                                                          \
		static void push(lua_State *L, m_type *p_value) { tolua_kestrin_push_lent(L, (void *)p_value, m_name); } \
	};                                                                                    \
	template <>                                                                           \
	struct SignalLends<m_type *> : std::true_type {};
KESTRIN_SIGNAL_LENT(NarrowPair, "NarrowPair")
KESTRIN_SIGNAL_LENT(GUI::MenuButton, "GUI::MenuButton")
KESTRIN_SIGNAL_LENT(GUI::ButtonGroup::ButtonList, "GUI::ButtonGroup::ButtonList")
#undef KESTRIN_SIGNAL_LENT

// Nodes go over as the scripts' own handles on them.
template <>
struct SignalArg<IRef<Node> > {
	static void push(lua_State *L, const IRef<Node> &p_value) { tolua_pushiobj(L, p_value, "Node"); }
};
template <>
struct SignalArg<Node::EventType> {
	// An enum does not select the int specialisation, so it needs its own; the script sees the
	// plain number.
	static void push(lua_State *L, Node::EventType p_value) { lua_pushnumber(L, (lua_Number)p_value); }
};
// A size, point or rectangle is handed over as a copy the script owns.
template <class T>
void push_script_copy(lua_State *L, const T &p_value, const char *p_type) {
	tolua_kestrin_push_owned(L, memnew(T(p_value)), p_type, true);
}
template <>
struct SignalArg<GUI::Point> {
	static void push(lua_State *L, const GUI::Point &p_value) { push_script_copy(L, p_value, "GUI::Point"); }
};

template <>
struct SignalArg<GUI::Rect> {
	static void push(lua_State *L, const GUI::Rect &p_value) { push_script_copy(L, p_value, "GUI::Rect"); }
};

template <class... P>
void LuaSignalHandler__kestrin::slot(P... p_args, LuaSlot p_slot) {
	// An empty slot has nothing to call, so the emission ends before any Lua state is touched.
	if (p_slot.is_empty()) {
		return;
	}
	lua_State *L = p_slot.get_state();
	// The height is restored at the end whichever branch ran, which also removes the error value
	// that a failed protected run leaves on top.
	int top = lua_gettop(L);
	if (NoRaiseScope::is_open()) {
		// Capturing by reference is enough, since the run ends before slot returns. The lambda
		// passed below captures nothing, so it converts to the plain function pointer that
		// lua_run_unraised takes, and emit travels as its data pointer.
		auto emit = [&](lua_State *p_state) { emit_to<P...>(p_state, p_args..., p_slot); };
		typedef decltype(emit) Emit;
		int status = lua_run_unraised(
				L, 0, [](lua_State *p_state, void *p_emit) { (*static_cast<Emit *>(p_emit))(p_state); }, &emit);
		if (status != 0) {
			// Reads the error value from the top of the stack, so it has to come before the
			// lua_settop below.
			lua_keep_unraised_error(L, status);
		}
	} else {
		emit_to<P...>(L, p_args..., p_slot);
	}
	lua_settop(L, top);
}

template <class... P>
void LuaSignalHandler__kestrin::emit_to(lua_State *L, P... p_args, const LuaSlot &p_slot) {
	// Makes room for the arguments and 4 values more, so Signal<Method2<int,bool> > asks for 6.
	// When the stack cannot grow, the callable is not called for this emission.
	if (!lua_checkstack(L, (int)sizeof...(P) + 4)) {
		return;
	}
	// True when at least one argument type is lent; for an empty P the fold gives false. The scope
	// object has to enclose the whole of call_slot, so that the loans last through the call and
	// end right after it.
	if constexpr ((SignalLends<P>::value || ...)) {
		ToluaKestrinLoans loans(L);
		call_slot<P...>(L, p_args..., p_slot);
	} else {
		call_slot<P...>(L, p_args..., p_slot);
	}
}

template <class... P>
void LuaSignalHandler__kestrin::call_slot(lua_State *L, P... p_args, const LuaSlot &p_slot) {
	// The callable goes below its arguments, and the comma fold pushes those from left to right:
	// for int, String the stack holds the callable, the number, the string, and lua_dbcall is told
	// 2. push_call is given no state, so L has to be the thread the slot itself uses, which slot
	// ensures by taking it from get_state.
	p_slot.push_call();
	(SignalArg<P>::push(L, p_args), ...);
	// No results are asked for, so what the callable returns does not reach the emitter.
	lua_dbcall(L, (int)sizeof...(P), 0, "print_traceback");
}

template <class... P>
int LuaSignalHandler__kestrin::connect_as(void *p_signal, const LuaSlot &p_slot) {
	typedef MethodImpl<P...> SignalMethod;
	// Nothing checks this cast: it is right only because the caller matched the type name to the
	// row first. Both bound and SignalMethod work on this handler, so it has to be there for as
	// long as the signal can fire.
	Signal<SignalMethod> *signal = (Signal<SignalMethod> *)p_signal;
	MethodImpl<P..., LuaSlot> bound(this, &LuaSignalHandler__kestrin::slot<P...>);
	return signal->connect(SignalMethod(bound, p_slot));
}

namespace {

typedef int (LuaSignalHandler__kestrin::*ConnectFunc)(void *, const LuaSlot &);

// The text is only a lookup key, while the connect instance decides the real types; two texts may
// share one instance, as Signal<> and Signal<Method> do.
struct SignalRow {
	const char *type;
	ConnectFunc connect;
};

// The supported types, named exactly as the script API registers them.
const SignalRow signal_rows[] = {
	{ "Signal<>", &LuaSignalHandler__kestrin::connect_as<> },
	{ "Signal<Method>", &LuaSignalHandler__kestrin::connect_as<> },
	{ "Signal<Method1<int> >", &LuaSignalHandler__kestrin::connect_as<int> },
	{ "Signal<Method1<float> >", &LuaSignalHandler__kestrin::connect_as<float> },
	{ "Signal<Method1<double> >", &LuaSignalHandler__kestrin::connect_as<double> },
	{ "Signal<Method1<bool> >", &LuaSignalHandler__kestrin::connect_as<bool> },
	{ "Signal<Method1<String> >", &LuaSignalHandler__kestrin::connect_as<String> },
	{ "Signal<Method1<GUI::MenuButton*> >", &LuaSignalHandler__kestrin::connect_as<GUI::MenuButton *> },
	{ "Signal<Method1<GUI::ButtonGroup::ButtonList*> >", &LuaSignalHandler__kestrin::connect_as<GUI::ButtonGroup::ButtonList *> },
	{ "Signal<Method1<NarrowPair*> >", &LuaSignalHandler__kestrin::connect_as<NarrowPair *> },
	{ "Signal<Method1<GUI::Size> >", &LuaSignalHandler__kestrin::connect_as<GUI::Point> },
	{ "Signal<Method1<const String&> >", &LuaSignalHandler__kestrin::connect_as<const String &> },
	{ "Signal<Method1<Node::EventType> >", &LuaSignalHandler__kestrin::connect_as<Node::EventType> },
	{ "Signal<Method1<IRef<Node> > >", &LuaSignalHandler__kestrin::connect_as<IRef<Node> > },
	{ "Signal<Method1<List<IAPI::MethodInfo>*> >", &LuaSignalHandler__kestrin::connect_as<List<IAPI::MethodInfo> *> },
	{ "Signal<Method1<List<IAPI::PropertyInfo>*> >", &LuaSignalHandler__kestrin::connect_as<List<IAPI::PropertyInfo> *> },
	{ "Signal<Method2<String,int> >", &LuaSignalHandler__kestrin::connect_as<String, int> },
	{ "Signal<Method2<int,String> >", &LuaSignalHandler__kestrin::connect_as<int, String> },
	{ "Signal<Method2<int,bool> >", &LuaSignalHandler__kestrin::connect_as<int, bool> },
	{ "Signal<Method2<int,GUI::Rect> >", &LuaSignalHandler__kestrin::connect_as<int, GUI::Rect> },
	{ "Signal<Method2<GUI::MenuButton*,bool> >", &LuaSignalHandler__kestrin::connect_as<GUI::MenuButton *, bool> },
	{ "Signal<Method2<Uint32,float> >", &LuaSignalHandler__kestrin::connect_as<Uint32, float> },
	{ "Signal<Method2<int,_userdata> >", &LuaSignalHandler__kestrin::connect_as<int, void *> },
	{ "Signal<Method2<const String&,Variant&> >", &LuaSignalHandler__kestrin::connect_as<const String &, Variant &> },
	{ "Signal<Method2<const String&,const Variant&> >", &LuaSignalHandler__kestrin::connect_as<const String &, const Variant &> },
	{ "Signal<Method2<const String&,IAPI::PropertyHint&> >", &LuaSignalHandler__kestrin::connect_as<const String &, IAPI::PropertyHint &> },
	{ "Signal<Method3<int,bool,_userdata> >", &LuaSignalHandler__kestrin::connect_as<int, bool, void *> },
	{ "Signal<Method3<String,String,String> >", &LuaSignalHandler__kestrin::connect_as<String, String, String> },
	{ "Signal<Method3<const String&,const List<Variant>&,Variant&> >",
			&LuaSignalHandler__kestrin::connect_as<const String &, const List<Variant> &, Variant &> },
	{ "Signal<Method5<unsigned long,unsigned long,bool,bool,int> >",
			&LuaSignalHandler__kestrin::connect_as<unsigned long, unsigned long, bool, bool, int> },
};

} // namespace

// Returns what the signal's connect gives, or -1 for a null signal or an unsupported type.
int LuaSignalHandler::connect_signal(lua_State *L, void *p_signal, const String &p_type, int p_index) {
	if (!p_signal) {
		return -1;
	}
	// The callable is kept in the main thread: a coroutine that connects may be
	// gone by the time the signal is emitted.
	lua_State *main = LuaManager::get_main_thread(L);
	if (main == L) {
		LuaSlot slot(L, p_index);
		return connect_signal_internal(p_signal, p_type, slot);
	}
	// lua_xmove moves the value it takes, so a copy is pushed first and the caller's stack keeps
	// its own. The slot is made while the callable is on top of the main thread, and the pop then
	// leaves that stack as it was.
	lua_pushvalue(L, p_index);
	lua_xmove(L, main, 1);
	LuaSlot slot(main, -1);
	lua_pop(main, 1);
	return connect_signal_internal(p_signal, p_type, slot);
}

int LuaSignalHandler::connect_signal(lua_State *L, int p_signal_index, const String &p_type, int p_index) {
	// Turns a relative index into an absolute one, so that later pushes do not shift it: with 3
	// values on the stack, -1 becomes 3. Pseudo-indices, at or below LUA_REGISTRYINDEX, stay as
	// they are.
	if (p_index < 0 && p_index > LUA_REGISTRYINDEX) {
		p_index = lua_gettop(L) + p_index + 1;
	}
	// Only a full userdata is accepted, because its memory is read below as a box holding the
	// signal's pointer; a light userdata is itself the pointer and has no box.
	if (lua_type(L, p_signal_index) != LUA_TUSERDATA) {
		return -1;
	}
	// A signal whose object is gone (raised before anything is made here).
	const char *gone = tolua_kestrin_gone_reason(L, p_signal_index);
	if (gone) {
		luaL_error(L, "%s: the signal in function 'connect'", gone);
	}
	CharString type = p_type.utf8();
	bool same_type = strcmp(tolua_typename(L, p_signal_index), type.get_data()) == 0;
	// Popped only after the comparison, which reads that string, and before the userdata is read
	// again: p_signal_index may be relative and is right only at the original height.
	lua_pop(L, 1); // the name tolua_typename pushed
	ERR_FAIL_COND_V(!same_type, -1);
	void **box = (void **)lua_touserdata(L, p_signal_index);
	return connect_signal(L, box ? *box : nullptr, p_type, p_index);
}

// The new handler belongs to the caller; nothing here keeps track of it.
LuaSignalHandler *LuaSignalHandler__kestrin::create() {
	return memnew(LuaSignalHandler__kestrin);
}

int LuaSignalHandler__kestrin::connect_signal_internal(void *p_signal, const String &p_type, const LuaSlot &p_slot) {
	CharString type = p_type.utf8();
	for (const SignalRow &row : signal_rows) {
		// The match is exact, spaces included: "Signal<Method1<int> >" is found,
		// "Signal<Method1<int>>" is not and ends in the message and -1 below.
		if (strcmp(row.type, type.get_data()) == 0) {
			return (this->*row.connect)(p_signal, p_slot);
		}
	}
	printf("signal type is %ls\n", (const wchar_t *)p_type.c_str());
	ERR_PRINT("Signal type not found, returning -1");
	return -1;
}
