// The object-model script functions written by hand: IAPI's call with its arguments written out, and the change signal emitted from a script.
#include "lua/bindings/core_wrappers.h"

#include "lua/bindings/binding_support.h"
#include "types/iapi/iapi.h"
#include "types/list.h"

int tolua_kestrin_IAPI_call00(lua_State *tolua_S) {
	tolua_Error tolua_err;
	if (!tolua_kestrin_isobject(tolua_S, 1, "IAPI", TOLUA_KESTRIN_NIL_OK, &tolua_err) ||
			!tolua_isstring(tolua_S, 2, 0, &tolua_err)) {
		return tolua_kestrin_argument_error(tolua_S, "call", &tolua_err);
	}
	IAPI *self = tolua_kestrin_self<IAPI>(tolua_S, "call");
	// Every argument is checked before anything is converted, so that raising
	// the error leaves no list behind.
	int top = lua_gettop(tolua_S);
	for (int i = 3; i <= top; i++) {
		if (!tolua_kestrin_isVariant(tolua_S, i, 0, &tolua_err)) {
			return tolua_kestrin_argument_error(tolua_S, "call", &tolua_err);
		}
	}
	ToluaKestrinVariants variants;
	{
		String method = tolua_toString(tolua_S, 2, "");
		List<Variant> args;
		for (int i = 3; i <= top; i++) {
			args.push_back(variants.to(tolua_S, i, nullptr));
		}
		if (variants.whole()) {
			Variant result = self->call(method, args);
			tolua_pushVariant(tolua_S, result);
		}
	}
	variants.raise_refused(tolua_S, "call");
	return tolua_kestrin_return(tolua_S, 1);
}

int tolua_kestrin_IAPI_call_changed_signal00(lua_State *tolua_S) {
	tolua_Error tolua_err;
	if (!tolua_kestrin_isobject(tolua_S, 1, "IAPI", TOLUA_KESTRIN_NIL_OK, &tolua_err) ||
			!tolua_isstring(tolua_S, 2, 1, &tolua_err) || !tolua_isnoobj(tolua_S, 3, &tolua_err)) {
		return tolua_kestrin_argument_error(tolua_S, "call_changed_signal", &tolua_err);
	}
	IAPI *self = tolua_kestrin_self<IAPI>(tolua_S, "call_changed_signal");
	{
		String path = tolua_toString(tolua_S, 2, "");
		self->property_changed_signal.call(path);
	}
	return tolua_kestrin_return(tolua_S, 0);
}
