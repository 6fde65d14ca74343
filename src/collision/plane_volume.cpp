// PlaneVolume: its property, the transform-free queries of a half-space and the factory.
#include "collision/plane_volume.h"

#include "os/memory.h"

// Holds one half-space plane and answers the general volume queries with constants, since an
// unbounded solid has no finite extent to measure. Contacts come from PlaneSeparator instead,
// which reads get_plane() and places the plane itself. The default plane is y = 0, solid below.
PlaneVolume::PlaneVolume() :
		plane(Vector3(0, 1, 0), 0.0f) {}

PlaneVolume::PlaneVolume(const Plane &p_plane) :
		plane(p_plane) {}

PlaneVolume::~PlaneVolume() {}

// Writes by name are dropped; after creation the plane changes only through set_plane().
void PlaneVolume::set(String p_path, const Variant &p_value) {
	(void)p_path;
	(void)p_value;
}

Variant PlaneVolume::get(String p_path) const {
	if (p_path == "plane") {
		return Variant(plane);
	}
	return Variant();
}

void PlaneVolume::get_property_list(List<PropertyInfo> *p_list) const {
	p_list->push_back(PropertyInfo(Variant::PLANE, "plane", PropertyInfo::USAGE_CREATION_PARAM));
}

Volume::VolumeType PlaneVolume::get_volume_type() const {
	return PLANE;
}

void PlaneVolume::project_range(const Vector3 &p_axis, const Matrix4 &p_transform, float &r_min, float &r_max) const {
	(void)p_axis;
	(void)p_transform;
	// The same for every axis and placement, so this range says nothing about where the plane
	// lies.
	r_min = 0;
	r_max = 0;
}

void PlaneVolume::get_support(const Vector3 &p_direction, const Matrix4 &p_transform, Vector3 *p_supports, int &r_count, int p_max) const {
	(void)p_direction;
	(void)p_transform;
	(void)p_supports;
	(void)p_max;
	r_count = 0;
}

bool PlaneVolume::intersect_segment(const Matrix4 &p_transform, const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal) const {
	(void)p_transform;
	(void)p_from;
	(void)p_to;
	(void)r_point;
	(void)r_normal;
	return false;
}

Vector3 PlaneVolume::get_local_inertia(float p_mass) const {
	(void)p_mass;
	return Vector3(1e8f, 1e8f, 1e8f);
}

Rect3 PlaneVolume::compute_AABB(const Matrix4 &p_transform) const {
	(void)p_transform;
	// Corner plus size spans -1e10 to 1e10 on each axis, wherever the plane is placed.
	return Rect3(Vector3(-1e10f, -1e10f, -1e10f), Vector3(2e10f, 2e10f, 2e10f));
}

Vector3 PlaneVolume::get_center(const Matrix4 &p_transform) const {
	// This need not lie on the plane: with normal (0, 1, 0), d = 5 and an identity transform it is
	// the origin, 5 below.
	return p_transform.get_translation();
}

void PlaneVolume::set_plane(const Plane &p_plane) {
	// Stored unchecked; PlaneSeparator refuses a zero normal when it runs.
	plane = p_plane;
}

Plane PlaneVolume::get_plane() const {
	return plane;
}

IAPIRef PlaneVolume::_iapi_default_instance_func(const String &p_type, const Table<String, Variant> &p_params) {
	(void)p_type;
	// Both checks come before the allocation, so a refused creation leaves nothing to free.
	ERR_FAIL_COND_V(!p_params.has("plane"), IRef<IAPI>());
	ERR_FAIL_COND_V(p_params.get("plane").get_type()!=Variant::PLANE, IRef<IAPI>());
	return iref_from_new<IAPI>(memnew(PlaneVolume(p_params.get("plane").get_plane())));
}
