// The animation script functions written by hand: the variadic call of animations, sets and skeleton nodes.
#ifndef ANIMATION_WRAPPERS_H
#define ANIMATION_WRAPPERS_H

#include <lua.hpp>

// X:call(method, ...): the variadic call of every IAPI object, for each class
// that declares its own call.
#define TOLUA_DISABLE_tolua_kestrin_Animation_call00
int tolua_kestrin_Animation_call00(lua_State *L);
#define TOLUA_DISABLE_tolua_kestrin_AnimationSet_call00
int tolua_kestrin_AnimationSet_call00(lua_State *L);
#define TOLUA_DISABLE_tolua_kestrin_SkeletonNode_call00
int tolua_kestrin_SkeletonNode_call00(lua_State *L);

#endif
