// The collision and rigid-body node script functions written by hand: the bodies they hand out stop working when the node builds a new one or goes.
#ifndef BODY_NODE_WRAPPERS_H
#define BODY_NODE_WRAPPERS_H

#include <lua.hpp>

// X:get_static_body() / X:get_rigid_body(): the body as a view into the node,
// nil when there is none. The view ends with the node and at its next
// set_volume, which destroys the body.
#define TOLUA_DISABLE_tolua_kestrin_CollisionNode_get_static_body00
int tolua_kestrin_CollisionNode_get_static_body00(lua_State *L);
#define TOLUA_DISABLE_tolua_kestrin_RigidBodyNode_get_rigid_body00
int tolua_kestrin_RigidBodyNode_get_rigid_body00(lua_State *L);
// X:set_volume(volume): as declared, after ending the views of the old body.
#define TOLUA_DISABLE_tolua_kestrin_CollisionNode_set_volume00
int tolua_kestrin_CollisionNode_set_volume00(lua_State *L);
#define TOLUA_DISABLE_tolua_kestrin_RigidBodyNode_set_volume00
int tolua_kestrin_RigidBodyNode_set_volume00(lua_State *L);

#endif
