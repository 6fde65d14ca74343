// What the generated script API wrappers convert with: the engine's basic kinds (String, Variant, counted references), objects with their keep-alive reference, safe deletion.
#ifndef BINDING_SUPPORT_H
#define BINDING_SUPPORT_H

#include <math.h>

#include <limits>
#include <type_traits>

#include "os/memory.h"

// Objects the wrappers make and free come from the engine allocator.
#define Mtolua_new(EXP) memnew(EXP)
#define Mtolua_delete(EXP) tolua_kestrin_delete(EXP)

#include <tolua++.h>

#include "gui/base/frame.h"
#include "gui/base/window.h"
#include "lua/bindings/object_life.h"
#include "lua/bindings/object_slots.h"
#include "lua/bindings/owned_push.h"
#include "lua/lua_value_bridge.h"
#include "lua/tolua_base.h"
#include "types/iapi/iobj.h"
#include "types/iapi/iref.h"
#include "types/string/rstring.h"
#include "types/variant.h"

// A GUI frame or window may still be running a handler when a script deletes
// it: it waits for the end of the event (see GUI::HandlerScope), and tells
// what it kept as it is freed. Anything else is freed now, and what it kept
// let go after.
template <class T>
void tolua_kestrin_delete(T *p_object) {
	if constexpr (std::is_base_of<GUI::Frame, T>::value) {
		GUI::Frame::delete_when_idle(p_object);
	} else if constexpr (std::is_base_of<GUI::Window, T>::value) {
		GUI::Window::delete_when_idle(p_object);
	} else {
		memdelete(p_object);
		tolua_kestrin_object_freed(p_object);
	}
}

// String: a Lua string (UTF-8), nil reading as the default ("" when none).
int tolua_isString(lua_State *L, int p_index, int p_default_allowed, tolua_Error *r_error);
String tolua_toString(lua_State *L, int p_index, const char *p_default);
void tolua_pushString(lua_State *L, const String &p_value);

// Variant: what a script hands the engine as a value. A table that cannot
// be converted whole (tolua_toVariant_whole) is an argument error, raised
// only where no C++ object is alive.

// The Variant arguments of one wrapper call, a local of each wrapper that
// takes one (declared first, so that it outlives the converted arguments):
// the first argument that cannot be converted whole is noted, the wrapper
// skips its call, and raise_refused raises the argument error once the
// converted arguments are gone. Holds nothing to destroy, since that error
// leaves past it.
class ToluaKestrinVariants {
	int index = 0;
	ToluaVariantRefusal refusal = TOLUA_VARIANT_WHOLE;

	[[noreturn]] void raise(lua_State *L, const char *p_function) const;

public:
	// The value at p_index, converted whole, or NIL with the refusal noted
	// (as argument p_argument where the value is an element of that one); the
	// first refusal stands. The default has no effect, as tolua_toVariant's.
	Variant to(lua_State *L, int p_index, Variant *p_default, int p_argument = 0) {
		(void)p_default;
		ToluaVariantRefusal found;
		Variant value = tolua_toVariant_whole(L, p_index, &found);
		if (found != TOLUA_VARIANT_WHOLE && refusal == TOLUA_VARIANT_WHOLE) {
			refusal = found;
			index = p_argument > 0 ? p_argument : p_index;
		}
		return value; // (one named result, returned in place)
	}
	// True while no argument was refused: the call may be made.
	bool whole() const { return refusal == TOLUA_VARIANT_WHOLE; }
	// Raises "<what the table is>: argument #N in function 'NAME'" when an
	// argument was refused; else returns.
	void raise_refused(lua_State *L, const char *p_function) const {
		if (refusal != TOLUA_VARIANT_WHOLE) {
			raise(L, p_function);
		}
	}
};

// The value assigned to a Variant member (a setter, where nothing but
// pointers is alive): a table that cannot be converted whole raises
// "<what the table is>: value assigned to variable 'NAME'", and nothing is
// assigned.
class ToluaKestrinAssignedVariant {
	const char *variable;

public:
	explicit ToluaKestrinAssignedVariant(const char *p_variable) :
			variable(p_variable) {}
	Variant to(lua_State *L, int p_index, Variant *p_default) const;
};

// IRef<T>: an engine object or nil (tolua_isiobj); reading one gives a
// reference of the declared class, null when the object is of another class.
int tolua_isIRef(lua_State *L, int p_index, int p_default_allowed, tolua_Error *r_error);

class ToluaIRefArg {
	IObjRef ref;

public:
	explicit ToluaIRefArg(const IObjRef &p_ref) :
			ref(p_ref) {}
	template <class T>
	operator IRef<T>() const {
		if (ref.is_null() || !dynamic_cast<T *>(ref.ptr())) {
			return IRef<T>();
		}
		return IRef<T>::from_unchecked(ref);
	}
};
ToluaIRefArg tolua_toIRef(lua_State *L, int p_index, IObj *p_default);

// The declared class is the type hint, so an object is seen at least as that class.
template <class T>
void tolua_pushIRef(lua_State *L, const IRef<T> &p_ref) {
	tolua_pushiobj(L, IObjRef(p_ref), T::get_type_static().utf8().get_data());
}

// A pointer of a class derived from IObj: pushed with the keep-alive reference.
template <class T>
void tolua_pushiobj_ptr(lua_State *L, void *p_object, const char *p_type) {
	T *object = static_cast<T *>(p_object);
	tolua_pushiobj_noref(L, static_cast<IObj *>(const_cast<typename std::remove_const<T>::type *>(object)), p_type);
}

// Every wrapper returns through here: raises the error that a hook deferred
// while the engine ran (only PODs are alive at that point).
inline int tolua_kestrin_return(lua_State *L, int p_results) {
	return ToluaBase::raise_deferred(L, p_results);
}

// The return of a wrapper that gave the engine counted objects (its own
// object among them): a script object the engine kept keeps its instance
// whole (ToluaBase::note_engine_holders), then as tolua_kestrin_return.
inline int tolua_kestrin_return_holding(lua_State *L, int p_results) {
	ToluaBase::note_engine_holders(L, lua_gettop(L) - p_results);
	return ToluaBase::raise_deferred(L, p_results);
}

// A hook object as the counted object it is; null for a class that is none.
template <class T>
IObj *tolua_hook_iobj(T *p_object) {
	if constexpr (std::is_base_of<IObj, T>::value) {
		return p_object;
	} else {
		(void)p_object;
		return nullptr;
	}
}

// The errors of a hand-written wrapper, in the texts tolua++'s own give
// ("#ferror in function 'NAME'." with the argument record, "invalid 'self'
// in function 'NAME'"). They raise a Lua error and do not return.
[[noreturn]] int tolua_kestrin_argument_error(lua_State *L, const char *p_function, tolua_Error *p_error);
[[noreturn]] int tolua_kestrin_self_error(lua_State *L, const char *p_function);

// Argument 1 as the object a method runs on; the 'self' error when it is none.
template <class T>
T *tolua_kestrin_self(lua_State *L, const char *p_function) {
	T *self = (T *)tolua_kestrin_tousertype(L, 1, nullptr);
	if (!self) {
		tolua_kestrin_self_error(L, p_function);
	}
	return self;
}

// True when 'self' is a const view of the class (what a const reference
// result answers): a userdata that is not of the class itself.
inline bool tolua_kestrin_self_is_const(lua_State *L, const char *p_type) {
	tolua_Error err;
	return lua_isuserdata(L, 1) && !tolua_isusertype(L, 1, p_type, 0, &err);
}

// Hands a pushed object to Lua's collector; nothing for nil (a null result).
inline void tolua_kestrin_register_gc(lua_State *L, int p_index) {
	if (lua_type(L, p_index) == LUA_TUSERDATA) {
		tolua_register_gc(L, p_index);
	}
}

// delete of a plain class: the userdata forgets the object first (no later
// use reaches freed memory, and the collector cannot free it again). A Lua
// error that lands meanwhile does not stop it: it waits on the stack, at the
// index answered (nil there when none landed), until the caller has freed
// the object and hands it on with tolua_kestrin_raise_landed. Should every
// try fail (memory that never comes back), the userdata still forgets the
// object, the error is raised here, and the object is left unfreed.
int tolua_kestrin_detach(lua_State *L, int p_index);
// The end of a delete that detached its userdata: raises the error that
// landed in the detach, if one did; otherwise takes its place off the stack.
void tolua_kestrin_raise_landed(lua_State *L, int p_landed);
// delete of an object of a plain class: detached, freed, and then the error
// that landed meanwhile goes on.
template <class T>
void tolua_kestrin_delete_detached(lua_State *L, int p_index, T *p_object) {
	int landed = tolua_kestrin_detach(L, p_index);
	tolua_kestrin_delete(p_object);
	tolua_kestrin_raise_landed(L, landed);
}
// delete of a counted engine object: Lua lets go of its keep-alive reference
// and the userdata forgets the object; the object itself goes only when no
// other reference holds it. An error that lands meanwhile goes on once the
// reference is let go.
void tolua_kestrin_release_iobj(lua_State *L, int p_index);
// The collector of a value type, also before its class is registered.
void tolua_kestrin_set_collector(lua_State *L, const char *p_type, lua_CFunction p_collector);
// Gives the type (and its const form) Lua's unary minus: the unary overload of
// the class's ".sub", which takes the operand once where Lua passes it twice.
void tolua_kestrin_set_unary_minus(lua_State *L, const char *p_type);
// The hand-written end of the registration.
void tolua_kestrin_register_tail(lua_State *L);

// Numbers ---------------------------------------------------------------------

// The enumerators an enum type of the script API has, as the package declares
// them: `static constexpr long long values[]`. The generator specialises it
// for every named enum of the package (kestrin_enums.h); a number given for an
// enum type it does not know fails to compile rather than convert unchecked.
template <class E>
struct ToluaKestrinEnum;

// The values an enum type can hold: the smallest bit field that holds all its
// enumerators (flags combined with | stay inside it).
struct ToluaKestrinEnumRange {
	long long min;
	long long max;
};
template <class E>
constexpr ToluaKestrinEnumRange tolua_kestrin_enum_range() {
	long long low = 0;
	long long high = 0;
	for (long long v : ToluaKestrinEnum<E>::values) {
		low = v < low ? v : low;
		high = v > high ? v : high;
	}
	long long widest = high > ~low ? high : ~low; // ~low is -low - 1
	int bits = 0;
	while (bits < 62 && ((1LL << bits) - 1) < widest) {
		bits++;
	}
	long long top = (1LL << bits) - 1;
	return ToluaKestrinEnumRange{ low < 0 ? -top - 1 : 0, top };
}

// A Lua number as the C type T, never undefined: an integer type takes the
// number toward zero, clamped to its range (NaN gives 0); an enum is clamped
// to the values it can hold; bool is true for any number but 0; a floating
// type takes it as it is.
template <class T>
T tolua_kestrin_number(lua_Number p_value) {
	if constexpr (std::is_enum<T>::value) {
		constexpr ToluaKestrinEnumRange range = tolua_kestrin_enum_range<T>();
		if (!(p_value == p_value)) {
			return (T)0;
		}
		if (p_value <= (lua_Number)range.min) {
			return (T)range.min;
		}
		if (p_value >= (lua_Number)range.max) {
			return (T)range.max;
		}
		return (T)(long long)p_value;
	} else if constexpr (std::is_same<T, bool>::value) {
		return p_value != 0;
	} else if constexpr (std::is_integral<T>::value) {
		if (!(p_value == p_value)) {
			return 0;
		}
		// (the limits as doubles round up to a power of two for the 64-bit
		// types, so a value below the upper one converts)
		if (p_value <= (lua_Number)std::numeric_limits<T>::min()) {
			return std::numeric_limits<T>::min();
		}
		if (p_value >= (lua_Number)std::numeric_limits<T>::max()) {
			return std::numeric_limits<T>::max();
		}
		return (T)p_value;
	} else {
		return (T)p_value;
	}
}

// A number argument, member or array index of C type T (const or not), read
// as tolua_tonumber reads it and converted by tolua_kestrin_number.
template <class T>
typename std::remove_cv<T>::type tolua_kestrin_tonumber(lua_State *L, int p_index, lua_Number p_default) {
	return tolua_kestrin_number<typename std::remove_cv<T>::type>(tolua_tonumber(L, p_index, p_default));
}

// An icon index in a form that sits beside a form taking a text at the same
// place (a menu's add_item): only a Lua number is one, since tolua++ takes the
// text "5" as the number 5, and a menu entry written in digits would become
// an icon.
typedef int32_t ScriptIcon;
int tolua_isScriptIcon(lua_State *L, int p_index, int p_default_allowed, tolua_Error *r_error);
ScriptIcon tolua_toScriptIcon(lua_State *L, int p_index, ScriptIcon p_default);

// Hook results --------------------------------------------------------------------

// A Lua number as the hook's result type, converted as arguments are.
template <class T>
T tolua_hook_number(lua_State *L, int p_index) {
	return tolua_kestrin_number<T>(lua_tonumber(L, p_index));
}

// A usertype result copied out; the default value when the script answered
// something else.
template <class T>
T tolua_hook_value(lua_State *L, int p_index, const char *p_type) {
	// (tolua's type test pushes values: it needs an absolute index)
	if (p_index < 0 && p_index > LUA_REGISTRYINDEX) {
		p_index = lua_gettop(L) + p_index + 1;
	}
	tolua_Error err;
	if (lua_isuserdata(L, p_index) && tolua_isusertype(L, p_index, p_type, 0, &err)) {
		T *p = (T *)tolua_tousertype(L, p_index, 0);
		if (p) {
			return *p;
		}
	}
	return T();
}

void *tolua_hook_pointer(lua_State *L, int p_index, const char *p_type);

// A text result: the script's string kept alive for as long as the state lives
// (the caller keeps the pointer); "" when the script answered no string.
const char *tolua_hook_cstring(lua_State *L, int p_index);

#endif
