// The collision and rigid-body node script functions written by hand: their bodies handed out as views that end when the node replaces the body.
#include "lua/bindings/body_node_wrappers.h"

#include <stdio.h>

#include "lua/bindings/binding_support.h"
#include "lua/bindings/object_life.h"
#include "physics/rigid_body.h"
#include "physics/static_body.h"
#include "scene/nodes/collision_node.h"
#include "scene/nodes/rigid_body_node.h"

namespace {

template <class N, class B>
int get_body(lua_State *L, const char *p_node_type, const char *p_body_type, const char *p_name, B *(N::*p_get)() const) {
	tolua_Error err;
	if (!tolua_kestrin_isusertype(L, 1, p_node_type, 0, &err) || !tolua_isnoobj(L, 2, &err)) {
		// tolua_error leaves by a long jump: the text lives on this frame, with nothing to destroy.
		char text[80];
		snprintf(text, sizeof(text), "#ferror in function '%s'.", p_name);
		tolua_error(L, text, &err);
		return tolua_kestrin_return_holding(L, 0);
	}
	N *self = static_cast<N *>(tolua_kestrin_tousertype(L, 1, nullptr));
	if (!self) {
		char text[80];
		snprintf(text, sizeof(text), "invalid 'self' in function '%s'", p_name);
		tolua_error(L, text, nullptr);
	}
	tolua_kestrin_push_result(L, (void *)(self->*p_get)(), p_body_type, TOLUA_KESTRIN_ELEMENT_VIEW);
	return tolua_kestrin_return_holding(L, 1);
}

template <class N>
int set_volume(lua_State *L, const char *p_node_type) {
	tolua_Error err;
	if (!tolua_kestrin_isusertype(L, 1, p_node_type, 0, &err) || !tolua_isIRef(L, 2, 0, &err) || !tolua_isnoobj(L, 3, &err)) {
		tolua_error(L, "#ferror in function 'set_volume'.", &err);
		return tolua_kestrin_return_holding(L, 0);
	}
	N *self = static_cast<N *>(tolua_kestrin_tousertype(L, 1, nullptr));
	if (!self) {
		tolua_error(L, "invalid 'self' in function 'set_volume'", nullptr);
	}
	IRef<Volume> volume = (IRef<Volume>)tolua_toIRef(L, 2, nullptr);
	// The old body goes with the call (a null volume keeps a rigid body's):
	// what a script holds of it stops working first.
	tolua_kestrin_changing(L, 1);
	self->set_volume(volume);
	return tolua_kestrin_return_holding(L, 0);
}

} // namespace

int tolua_kestrin_CollisionNode_get_static_body00(lua_State *L) {
	return get_body<CollisionNode, StaticBody>(L, "const CollisionNode", "StaticBody", "get_static_body", &CollisionNode::get_static_body);
}

int tolua_kestrin_RigidBodyNode_get_rigid_body00(lua_State *L) {
	return get_body<RigidBodyNode, RigidBody>(L, "const RigidBodyNode", "RigidBody", "get_rigid_body", &RigidBodyNode::get_rigid_body);
}

int tolua_kestrin_CollisionNode_set_volume00(lua_State *L) {
	return set_volume<CollisionNode>(L, "CollisionNode");
}

int tolua_kestrin_RigidBodyNode_set_volume00(lua_State *L) {
	return set_volume<RigidBodyNode>(L, "RigidBodyNode");
}
