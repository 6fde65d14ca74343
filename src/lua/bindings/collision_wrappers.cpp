// The collision script functions written by hand: support points into room of the largest support size, handed back as a table.
#include "lua/bindings/collision_wrappers.h"

#include "collision/convex_polygon_volume.h"
#include "collision/ellipsoid_volume.h"
#include "collision/pill_volume.h"
#include "collision/plane_volume.h"
#include "collision/sphere_volume.h"
#include "collision/triangle_mesh_volume.h"
#include "hook_classes.h"
#include "lua/bindings/core_wrappers.h"
#include "lua/bindings/wrapper_support.h"

using wrapper_support::clamped;
using wrapper_support::cut_count;
using wrapper_support::held_length;
using wrapper_support::number_to_int;
using wrapper_support::numbers_in;
using wrapper_support::push_copies;
using wrapper_support::set_error;

namespace {

// A support query of p_self_type: the engine writes into room for every point
// it may give, and what it answers beyond the room asked for is dropped.
template <class T, class Query>
int support_points(lua_State *L, const char *p_self_type, const char *p_function, Query p_query) {
	// The arguments are checked first, then the query runs on a fixed array on this frame, and
	// only the accepted points are pushed to Lua. The class-specific part is p_query alone, so the
	// plain and the base calls share this body.
	tolua_Error err;
	// A nil self passes this check and is left to tolua_kestrin_self, which is given the function
	// name. Direction and transform are dereferenced below with no test of their own, so they must
	// be refused here. The fourth argument may be left out; a fifth is an error.
	if (!tolua_kestrin_isobject(L, 1, p_self_type, TOLUA_KESTRIN_NIL_OK, &err) ||
			!tolua_kestrin_isobject(L, 2, "const Vector3", TOLUA_KESTRIN_REFERENCE, &err) ||
			!tolua_kestrin_isobject(L, 3, "const Matrix4", TOLUA_KESTRIN_REFERENCE, &err) ||
			!tolua_isnumber(L, 4, 1, &err) || !tolua_isnoobj(L, 5, &err)) {
		return tolua_kestrin_argument_error(L, p_function, &err);
	}
	const T *self = tolua_kestrin_self<const T>(L, p_function);
	const Vector3 *direction = tolua_kestrin_toobject<const Vector3>(L, 2);
	const Matrix4 *transform = tolua_kestrin_toobject<const Matrix4>(L, 3);
	// The clamp keeps max within the size of the points array below: 100 becomes MAX_SUPPORTS and
	// -5 becomes 0. A max left out starts at MAX_SUPPORTS.
	int max = clamped(tolua_tonumber(L, 4, Volume::MAX_SUPPORTS), 0, Volume::MAX_SUPPORTS);
	Vector3 points[Volume::MAX_SUPPORTS];
	// Starts at zero, so a query that leaves the count alone gives an empty answer.
	int count = 0;
	p_query(self, *direction, *transform, points, count, max);
	// A count outside 0..max drops the whole answer, not just the excess: with max 4 and a count
	// of 5 the script gets 0 points. push_copies then reads no further than the array reaches.
	if (count < 0 || count > max) {
		count = 0;
	}
	push_copies(L, points, count, "Vector3");
	return tolua_kestrin_return(L, 2);
}

// Calls get_support by its plain name. The functions below share this signature but call the hook
// class's own X__get_support, so support_points can take either kind as its query.
template <class T>
void own_support(const T *p_self, const Vector3 &p_direction, const Matrix4 &p_transform, Vector3 *p_points, int &r_count, int p_max) {
	p_self->get_support(p_direction, p_transform, p_points, r_count, p_max);
}

// The base calls need a function for each hook class, because the method's name contains the class
// name and a template parameter cannot spell it.
void sphere_base_support(const Lua__SphereVolume *p_self, const Vector3 &p_direction, const Matrix4 &p_transform, Vector3 *p_points, int &r_count, int p_max) {
	p_self->SphereVolume__get_support(p_direction, p_transform, p_points, r_count, p_max);
}

void convex_base_support(const Lua__ConvexPolygonVolume *p_self, const Vector3 &p_direction, const Matrix4 &p_transform, Vector3 *p_points, int &r_count, int p_max) {
	p_self->ConvexPolygonVolume__get_support(p_direction, p_transform, p_points, r_count, p_max);
}

void plane_base_support(const Lua__PlaneVolume *p_self, const Vector3 &p_direction, const Matrix4 &p_transform, Vector3 *p_points, int &r_count, int p_max) {
	p_self->PlaneVolume__get_support(p_direction, p_transform, p_points, r_count, p_max);
}

void mesh_base_support(const Lua__TriangleMeshVolume *p_self, const Vector3 &p_direction, const Matrix4 &p_transform, Vector3 *p_points, int &r_count, int p_max) {
	p_self->TriangleMeshVolume__get_support(p_direction, p_transform, p_points, r_count, p_max);
}

void pill_base_support(const Lua__PillVolume *p_self, const Vector3 &p_direction, const Matrix4 &p_transform, Vector3 *p_points, int &r_count, int p_max) {
	p_self->PillVolume__get_support(p_direction, p_transform, p_points, r_count, p_max);
}

void ellipsoid_base_support(const Lua__EllipsoidVolume *p_self, const Vector3 &p_direction, const Matrix4 &p_transform, Vector3 *p_points, int &r_count, int p_max) {
	p_self->EllipsoidVolume__get_support(p_direction, p_transform, p_points, r_count, p_max);
}

// new(face_count, index_counts, edge_count, vertex_count). The constructor
// reads face_count counts only when it accepts face_count; the table must
// hold that many numbers then.
template <class T>
int construct_from_index_counts(lua_State *L, const char *p_class) {
	// Everything that can be refused is tested before memory is taken or the object is built, so
	// an argument error leaves nothing half made.
	tolua_Error err;
	if (!tolua_isusertable(L, 1, p_class, 0, &err) || !tolua_isnumber(L, 2, 0, &err) || !tolua_istable(L, 3, 0, &err) ||
			!tolua_isnumber(L, 4, 0, &err) || !tolua_isnumber(L, 5, 0, &err) || !tolua_isnoobj(L, 6, &err)) {
		return tolua_kestrin_argument_error(L, "new", &err);
	}
	int face_count = number_to_int(lua_tonumber(L, 2));
	// The number of counts the constructor will read. A face_count of 2 gives 0, so the table may
	// then be empty; a face_count of 6 gives 6, and a table of 5 is refused below.
	int read = face_count >= 3 && face_count <= ConvexPolygonVolume::MAX_ELEMENTS ? face_count : 0;
	if (read > held_length(L, 3)) {
		// The type checks above passed, so err has to be filled in by hand to name argument 3.
		set_error(&err, 3, 1, "table of an index count per face");
		return tolua_kestrin_argument_error(L, "new", &err);
	}
	// Done ahead of the copying loop, which converts each element without testing it.
	if (!numbers_in(L, 3, read, &err)) {
		return tolua_kestrin_argument_error(L, "new", &err);
	}
	// Stands in when no counts are read, so the constructor gets a valid pointer instead of null.
	static const int none[1] = { 0 };
	// Lua owns this memory, so no path has to free it. It stays on the stack during the
	// constructor call, which keeps the collector from taking it while the counts are read.
	int *counts = read > 0 ? (int *)lua_newuserdata(L, sizeof(int) * (size_t)read) : nullptr;
	for (int i = 0; i < read; i++) {
		// Lua tables start at 1, so entry 1 goes to counts[0]. The pop keeps the stack level from
		// one turn to the next.
		lua_rawgeti(L, 3, i + 1);
		counts[i] = number_to_int(lua_tonumber(L, -1));
		lua_pop(L, 1);
	}
	// face_count is passed as given, not as read, so the constructor still sees a value outside
	// its range and deals with it itself.
	T *object = memnew(T(face_count, counts ? counts : none, number_to_int(lua_tonumber(L, 4)), number_to_int(lua_tonumber(L, 5))));
	tolua_pushiobj_ptr<T>(L, (void *)object, p_class);
	return tolua_kestrin_return_holding(L, 1);
}

// new(planes, count): the first count planes of the table; arguments of other
// kinds go on to the index-count form.
template <class T>
int construct_from_planes(lua_State *L, const char *p_class, lua_CFunction p_other_form) {
	tolua_Error err;
	// Tells the two forms apart: new(6, counts, 12, 8) has a number where this form needs a table,
	// so it goes on to p_other_form. The checks leave the stack as it was, so that function sees
	// the same arguments and reports its own errors.
	if (!tolua_isusertable(L, 1, p_class, 0, &err) || !tolua_istable(L, 2, 0, &err) || !tolua_isnumber(L, 3, 0, &err) ||
			!tolua_isnoobj(L, 4, &err)) {
		return p_other_form(L);
	}
	// The limit is one more than the table holds, so an excessive count still fails the next test:
	// with 5 planes, a count of 1000 is cut to 6, and 6 > 5 is the error.
	int count = cut_count(L, 3, held_length(L, 2) + 1);
	if (count > held_length(L, 2)) {
		set_error(&err, 2, 1, "table of at least count planes");
		return tolua_kestrin_argument_error(L, "new", &err);
	}
	// Lua-owned, so an error raised in the loop leaves nothing to free. A count of zero makes no
	// room, and the constructor gets a null pointer with it.
	Plane *planes = count > 0 ? (Plane *)lua_newuserdata(L, sizeof(Plane) * (size_t)count) : nullptr;
	for (int i = 0; i < count; i++) {
		lua_rawgeti(L, 2, i + 1);
		if (!tolua_kestrin_isobject(L, lua_gettop(L), "const Plane", TOLUA_KESTRIN_REFERENCE, &err)) {
			// The element was checked at its own stack slot, 5 here: three arguments, the new
			// userdata, then the element. The error is rewritten to name argument 2, the table the
			// script passed.
			set_error(&err, 2, 1, "Plane");
			return tolua_kestrin_argument_error(L, "new", &err);
		}
		// The userdata is raw memory, so each plane is constructed in place. No destructor runs
		// for these copies, which relies on Plane needing none.
		new (&planes[i]) Plane(*tolua_kestrin_toobject<const Plane>(L, lua_gettop(L)));
		lua_pop(L, 1);
	}
	T *object = memnew(T(planes, count));
	tolua_pushiobj_ptr<T>(L, (void *)object, p_class);
	return tolua_kestrin_return_holding(L, 1);
}

} // namespace

// The template argument and the type string must name the same class in each of these functions:
// the check uses the string, and self is then taken as the template type.
int tolua_kestrin_Volume_get_support00(lua_State *L) {
	return support_points<Volume>(L, "const Volume", "get_support", own_support<Volume>);
}

int tolua_kestrin_SphereVolume_get_support00(lua_State *L) {
	return support_points<SphereVolume>(L, "const SphereVolume", "get_support", own_support<SphereVolume>);
}

int tolua_kestrin_PlaneVolume_get_support00(lua_State *L) {
	return support_points<PlaneVolume>(L, "const PlaneVolume", "get_support", own_support<PlaneVolume>);
}

int tolua_kestrin_PillVolume_get_support00(lua_State *L) {
	return support_points<PillVolume>(L, "const PillVolume", "get_support", own_support<PillVolume>);
}

// Takes the hook class as self, since PillVolume__get_support is called on that type.
int tolua_kestrin_Lua__PillVolume_PillVolume__get_support00(lua_State *L) {
	return support_points<Lua__PillVolume>(L, "const Lua__PillVolume", "PillVolume__get_support", pill_base_support);
}

int tolua_kestrin_EllipsoidVolume_get_support00(lua_State *L) {
	return support_points<EllipsoidVolume>(L, "const EllipsoidVolume", "get_support", own_support<EllipsoidVolume>);
}

int tolua_kestrin_Lua__SphereVolume_SphereVolume__get_support00(lua_State *L) {
	return support_points<Lua__SphereVolume>(L, "const Lua__SphereVolume", "SphereVolume__get_support", sphere_base_support);
}

int tolua_kestrin_Lua__PlaneVolume_PlaneVolume__get_support00(lua_State *L) {
	return support_points<Lua__PlaneVolume>(L, "const Lua__PlaneVolume", "PlaneVolume__get_support", plane_base_support);
}

int tolua_kestrin_Lua__EllipsoidVolume_EllipsoidVolume__get_support00(lua_State *L) {
	return support_points<Lua__EllipsoidVolume>(L, "const Lua__EllipsoidVolume", "EllipsoidVolume__get_support", ellipsoid_base_support);
}

int tolua_kestrin_ConvexPolygonVolume_get_support00(lua_State *L) {
	return support_points<ConvexPolygonVolume>(L, "const ConvexPolygonVolume", "get_support", own_support<ConvexPolygonVolume>);
}

int tolua_kestrin_Lua__ConvexPolygonVolume_ConvexPolygonVolume__get_support00(lua_State *L) {
	return support_points<Lua__ConvexPolygonVolume>(L, "const Lua__ConvexPolygonVolume", "ConvexPolygonVolume__get_support", convex_base_support);
}

// Constructed objects are counted ones: new and new_local push them alike.
int tolua_kestrin_ConvexPolygonVolume_new00(lua_State *L) {
	return construct_from_index_counts<ConvexPolygonVolume>(L, "ConvexPolygonVolume");
}

int tolua_kestrin_ConvexPolygonVolume_new00_local(lua_State *L) {
	return construct_from_index_counts<ConvexPolygonVolume>(L, "ConvexPolygonVolume");
}

int tolua_kestrin_ConvexPolygonVolume_new01(lua_State *L) {
	return construct_from_planes<ConvexPolygonVolume>(L, "ConvexPolygonVolume", tolua_kestrin_ConvexPolygonVolume_new00);
}

// Each _local form falls back to the _local index-count form, keeping the pairs matched.
int tolua_kestrin_ConvexPolygonVolume_new01_local(lua_State *L) {
	return construct_from_planes<ConvexPolygonVolume>(L, "ConvexPolygonVolume", tolua_kestrin_ConvexPolygonVolume_new00_local);
}

int tolua_kestrin_Lua__ConvexPolygonVolume_new00(lua_State *L) {
	return construct_from_index_counts<Lua__ConvexPolygonVolume>(L, "Lua__ConvexPolygonVolume");
}

int tolua_kestrin_Lua__ConvexPolygonVolume_new00_local(lua_State *L) {
	return construct_from_index_counts<Lua__ConvexPolygonVolume>(L, "Lua__ConvexPolygonVolume");
}

// The fallback must be the hook class's own. The plain class's function would check argument 1
// against another class name and build a ConvexPolygonVolume.
int tolua_kestrin_Lua__ConvexPolygonVolume_new01(lua_State *L) {
	return construct_from_planes<Lua__ConvexPolygonVolume>(L, "Lua__ConvexPolygonVolume", tolua_kestrin_Lua__ConvexPolygonVolume_new00);
}

int tolua_kestrin_Lua__ConvexPolygonVolume_new01_local(lua_State *L) {
	return construct_from_planes<Lua__ConvexPolygonVolume>(L, "Lua__ConvexPolygonVolume", tolua_kestrin_Lua__ConvexPolygonVolume_new00_local);
}

// Forwards the untouched stack, so self is checked there as an IAPI and errors are reported under
// "call".
int tolua_kestrin_ConvexPolygonVolume_call00(lua_State *L) {
	return tolua_kestrin_IAPI_call00(L);
}

int tolua_kestrin_TriangleMeshVolume_get_support00(lua_State *L) {
	return support_points<TriangleMeshVolume>(L, "const TriangleMeshVolume", "get_support", own_support<TriangleMeshVolume>);
}

int tolua_kestrin_Lua__TriangleMeshVolume_TriangleMeshVolume__get_support00(lua_State *L) {
	return support_points<Lua__TriangleMeshVolume>(L, "const Lua__TriangleMeshVolume", "TriangleMeshVolume__get_support", mesh_base_support);
}
