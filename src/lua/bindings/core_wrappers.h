// The object-model script functions written by hand: the variadic call of an object and the emission of its change signal.
#ifndef CORE_WRAPPERS_H
#define CORE_WRAPPERS_H

#include <lua.hpp>

// IAPI:call(method, ...): the method's arguments written out after its name.
// Registered as overload 00 of "call", below the declared form with a List<Variant>.
#define TOLUA_DISABLE_tolua_kestrin_IAPI_call00
int tolua_kestrin_IAPI_call00(lua_State *tolua_S);

// IAPI:call_changed_signal([path]): emits the object's property_changed_signal
// with the path ("" when none is given); the engine class has no such method.
#define TOLUA_DISABLE_tolua_kestrin_IAPI_call_changed_signal00
int tolua_kestrin_IAPI_call_changed_signal00(lua_State *tolua_S);

#endif
