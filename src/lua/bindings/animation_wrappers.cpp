// The animation script functions written by hand: each forwards to the object model's variadic call.
#include "lua/bindings/animation_wrappers.h"

#include "lua/bindings/core_wrappers.h"

int tolua_kestrin_Animation_call00(lua_State *L) {
	return tolua_kestrin_IAPI_call00(L);
}

int tolua_kestrin_AnimationSet_call00(lua_State *L) {
	return tolua_kestrin_IAPI_call00(L);
}

int tolua_kestrin_SkeletonNode_call00(lua_State *L) {
	return tolua_kestrin_IAPI_call00(L);
}
