// The broad phase's and the world's script functions written by hand: bodies kept by the broad phase that holds them, and contacts gathered into room the wrapper owns.
#include "lua/bindings/physics_wrappers.h"

#include <cmath>
#include <cstdio>

#include "lua/bindings/wrapper_support.h"
#include "hook_classes.h"
#include "physics/broad_phase.h"
#include "physics/physics.h"

using wrapper_support::set_error;

namespace {

// One slot per body: a broad phase holds many at once.
void body_slot(const PhysicsBody *p_body, char (&r_slot)[48]) {
	snprintf(r_slot, sizeof(r_slot), "register_body:%llu", (unsigned long long)p_body->get_serial());
}

int body_call(lua_State *L, const char *p_function, bool p_register) {
	tolua_Error err;
	if (!tolua_kestrin_isobject(L, 1, "BroadPhase", TOLUA_KESTRIN_NIL_OK, &err) ||
			!tolua_kestrin_isobject(L, 2, "PhysicsBody", TOLUA_KESTRIN_NOT_NIL, &err) || !tolua_isnoobj(L, 3, &err)) {
		return tolua_kestrin_argument_error(L, p_function, &err);
	}
	BroadPhase *self = tolua_kestrin_self<BroadPhase>(L, p_function);
	PhysicsBody *body = tolua_kestrin_toobject<PhysicsBody>(L, 2);
	char slot[48];
	body_slot(body, slot);
	if (p_register) {
		self->register_body(body);
		tolua_kestrin_keep(L, 1, 2, slot);
	} else {
		self->remove_body(body);
		lua_pushnil(L);
		tolua_kestrin_keep(L, 1, lua_gettop(L), slot);
		lua_pop(L, 1);
	}
	return tolua_kestrin_return(L, 0);
}

// A whole number of contacts within the room the wrapper gives.
bool capacity_argument(lua_State *L, int p_index, int *r_max) {
	if (lua_type(L, p_index) != LUA_TNUMBER) {
		return false;
	}
	lua_Number wanted = lua_tonumber(L, p_index);
	if (!(wanted >= 0) || wanted > physics_wrappers::MAX_SCRIPT_CONTACTS || std::floor(wanted) != wanted) {
		return false;
	}
	*r_max = (int)wanted;
	return true;
}

// The volume query of a broad phase or a world, into room the wrapper owns,
// answered as a count and a table.
template <class Self, class Fetch>
int fetch_contacts(lua_State *L, const char *p_self_type, const char *p_function, Fetch p_fetch) {
	const char *function = p_function;
	tolua_Error err;
	if (!tolua_kestrin_isobject(L, 1, p_self_type, TOLUA_KESTRIN_NIL_OK, &err) || !tolua_isIRef(L, 2, 0, &err) ||
			!tolua_kestrin_isobject(L, 3, "const Matrix4", TOLUA_KESTRIN_REFERENCE, &err) ||
			!tolua_kestrin_isobject(L, 4, "const Vector3", TOLUA_KESTRIN_REFERENCE, &err) ||
			!tolua_isnumber(L, 5, 0, &err) || !tolua_isnumber(L, 6, 1, &err) || !tolua_isnoobj(L, 7, &err)) {
		return tolua_kestrin_argument_error(L, function, &err);
	}
	IRef<Volume> volume = tolua_toIRef(L, 2, nullptr);
	if (volume.is_null()) {
		set_error(&err, 2, 0, "Volume");
		return tolua_kestrin_argument_error(L, function, &err);
	}
	int max = 0;
	if (!capacity_argument(L, 5, &max)) {
		set_error(&err, 5, 0, "whole number of contacts from 0 to 1024");
		return tolua_kestrin_argument_error(L, function, &err);
	}
	lua_Number mask_number = tolua_tonumber(L, 6, (lua_Number)PhysicsBody::FLAGS_ALL);
	unsigned int mask = tolua_kestrin_number<unsigned int>(mask_number);
	Self *self = tolua_kestrin_self<Self>(L, function);
	const Matrix4 *transform = tolua_kestrin_toobject<const Matrix4>(L, 3);
	const Vector3 *motion = tolua_kestrin_toobject<const Vector3>(L, 4);

	// Room of our own, one record more than asked, so that even an empty query
	// hands the engine a valid array; Lua owns it, so a raise leaks nothing.
	BroadPhase::ContactData *room = (BroadPhase::ContactData *)lua_newuserdata(L, sizeof(BroadPhase::ContactData) * (size_t)(max + 1));
	int room_index = lua_gettop(L);
	for (int i = 0; i <= max; i++) {
		new (&room[i]) BroadPhase::ContactData();
	}
	int count = 0;
	p_fetch(self, volume, *transform, *motion, room, &count, max, mask);
	// A script override answers its own count.
	if (count < 0 || count > max) {
		count = count < 0 ? 0 : max;
	}
	lua_pushnumber(L, count);
	lua_createtable(L, count, 0);
	for (int i = 0; i < count; i++) {
		lua_createtable(L, 0, 2);
		tolua_kestrin_push_owned(L, memnew(Vector3(room[i].dir)), "Vector3", true);
		lua_setfield(L, -2, "dir");
		tolua_kestrin_push_result(L, (void *)room[i].against, "PhysicsBody", TOLUA_KESTRIN_BORROWED);
		lua_setfield(L, -2, "against");
		lua_rawseti(L, -2, i + 1);
	}
	lua_remove(L, room_index);
	return tolua_kestrin_return(L, 2);
}

} // namespace

void tolua_kestrin_physics_open(lua_State *L) {
	(void)L;
	BroadPhase::freed_hook = &tolua_kestrin_object_freed;
}

int tolua_kestrin_BroadPhase_register_body00(lua_State *L) {
	return body_call(L, "register_body", true);
}

int tolua_kestrin_BroadPhase_remove_body00(lua_State *L) {
	return body_call(L, "remove_body", false);
}

int tolua_kestrin_BroadPhase_intersect_volume_and_fetch_contacts00(lua_State *L) {
	return fetch_contacts<BroadPhase>(L, "BroadPhase", "intersect_volume_and_fetch_contacts",
			[](BroadPhase *p_self, const IRef<Volume> &p_volume, const Matrix4 &p_transform, const Vector3 &p_motion, BroadPhase::ContactData *p_room, int *r_count, int p_max, unsigned int p_mask) {
				p_self->intersect_volume_and_fetch_contacts(p_volume, p_transform, p_motion, p_room, r_count, p_max, p_mask);
			});
}

int tolua_kestrin_Physics_intersect_volume_and_fetch_contacts00(lua_State *L) {
	return fetch_contacts<Physics>(L, "Physics", "intersect_volume_and_fetch_contacts",
			[](Physics *p_self, const IRef<Volume> &p_volume, const Matrix4 &p_transform, const Vector3 &p_motion, BroadPhase::ContactData *p_room, int *r_count, int p_max, unsigned int p_mask) {
				p_self->intersect_volume_and_fetch_contacts(p_volume, p_transform, p_motion, p_room, r_count, p_max, p_mask);
			});
}

int tolua_kestrin_Lua__Physics_Physics__intersect_volume_and_fetch_contacts00(lua_State *L) {
	return fetch_contacts<Lua__Physics>(L, "Lua__Physics", "Physics__intersect_volume_and_fetch_contacts",
			[](Lua__Physics *p_self, const IRef<Volume> &p_volume, const Matrix4 &p_transform, const Vector3 &p_motion, BroadPhase::ContactData *p_room, int *r_count, int p_max, unsigned int p_mask) {
				p_self->Physics__intersect_volume_and_fetch_contacts(p_volume, p_transform, p_motion, p_room, r_count, p_max, p_mask);
			});
}
