// The scene-graph script functions written by hand: the variadic call of skeleton nodes.
#ifndef SCENE_WRAPPERS_H
#define SCENE_WRAPPERS_H

#include <lua.hpp>

// SkeletonNode:call(method, ...): the variadic call of every IAPI object.
#define TOLUA_DISABLE_tolua_kestrin_SkeletonNode_call00
int tolua_kestrin_SkeletonNode_call00(lua_State *L);

#endif
