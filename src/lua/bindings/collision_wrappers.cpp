// The collision script functions written by hand: support points into room of the largest support size, handed back as a table.
#include "lua/bindings/collision_wrappers.h"

#include "collision/plane_volume.h"
#include "collision/sphere_volume.h"
#include "hook_classes.h"
#include "lua/bindings/wrapper_support.h"

using wrapper_support::clamped;
using wrapper_support::push_copies;

namespace {

// A support query of p_self_type: the engine writes into room for every point
// it may give, and what it answers beyond the room asked for is dropped.
template <class T, class Query>
int support_points(lua_State *L, const char *p_self_type, const char *p_function, Query p_query) {
	tolua_Error err;
	if (!tolua_kestrin_isobject(L, 1, p_self_type, TOLUA_KESTRIN_NIL_OK, &err) ||
			!tolua_kestrin_isobject(L, 2, "const Vector3", TOLUA_KESTRIN_REFERENCE, &err) ||
			!tolua_kestrin_isobject(L, 3, "const Matrix4", TOLUA_KESTRIN_REFERENCE, &err) ||
			!tolua_isnumber(L, 4, 1, &err) || !tolua_isnoobj(L, 5, &err)) {
		return tolua_kestrin_argument_error(L, p_function, &err);
	}
	const T *self = tolua_kestrin_self<const T>(L, p_function);
	const Vector3 *direction = tolua_kestrin_toobject<const Vector3>(L, 2);
	const Matrix4 *transform = tolua_kestrin_toobject<const Matrix4>(L, 3);
	int max = clamped(tolua_tonumber(L, 4, Volume::MAX_SUPPORTS), 0, Volume::MAX_SUPPORTS);
	Vector3 points[Volume::MAX_SUPPORTS];
	int count = 0;
	p_query(self, *direction, *transform, points, count, max);
	if (count < 0 || count > max) {
		count = 0;
	}
	push_copies(L, points, count, "Vector3");
	return tolua_kestrin_return(L, 2);
}

template <class T>
void own_support(const T *p_self, const Vector3 &p_direction, const Matrix4 &p_transform, Vector3 *p_points, int &r_count, int p_max) {
	p_self->get_support(p_direction, p_transform, p_points, r_count, p_max);
}

void sphere_base_support(const Lua__SphereVolume *p_self, const Vector3 &p_direction, const Matrix4 &p_transform, Vector3 *p_points, int &r_count, int p_max) {
	p_self->SphereVolume__get_support(p_direction, p_transform, p_points, r_count, p_max);
}

void plane_base_support(const Lua__PlaneVolume *p_self, const Vector3 &p_direction, const Matrix4 &p_transform, Vector3 *p_points, int &r_count, int p_max) {
	p_self->PlaneVolume__get_support(p_direction, p_transform, p_points, r_count, p_max);
}

} // namespace

int tolua_kestrin_Volume_get_support00(lua_State *L) {
	return support_points<Volume>(L, "const Volume", "get_support", own_support<Volume>);
}

int tolua_kestrin_SphereVolume_get_support00(lua_State *L) {
	return support_points<SphereVolume>(L, "const SphereVolume", "get_support", own_support<SphereVolume>);
}

int tolua_kestrin_PlaneVolume_get_support00(lua_State *L) {
	return support_points<PlaneVolume>(L, "const PlaneVolume", "get_support", own_support<PlaneVolume>);
}

int tolua_kestrin_Lua__SphereVolume_SphereVolume__get_support00(lua_State *L) {
	return support_points<Lua__SphereVolume>(L, "const Lua__SphereVolume", "SphereVolume__get_support", sphere_base_support);
}

int tolua_kestrin_Lua__PlaneVolume_PlaneVolume__get_support00(lua_State *L) {
	return support_points<Lua__PlaneVolume>(L, "const Lua__PlaneVolume", "PlaneVolume__get_support", plane_base_support);
}
