// TriangleVolume: the queries of one placed face.
#include "collision/triangle_volume.h"

#include "collision/point_box.h"
#include "os/memory.h"

// Answers collision queries for one stored triangle, which each query places in the world with the
// transform it is given. Projection and support go straight to the face, while the box and the
// centre are worked out here from its vertices. set_face has to come before the queries that
// depend on the triangle, because they read the face as it stands at that moment.
TriangleVolume::TriangleVolume() {}

TriangleVolume::~TriangleVolume() {}

void TriangleVolume::set(String p_path, const Variant &p_value) {
	(void)p_path;
	(void)p_value;
}

Variant TriangleVolume::get(String p_path) const {
	(void)p_path;
	return Variant();
}

void TriangleVolume::get_property_list(List<PropertyInfo> *p_list) const {
	(void)p_list;
}

Volume::VolumeType TriangleVolume::get_volume_type() const {
	return TRIANGLE;
}

void TriangleVolume::project_range(const Vector3 &p_axis, const Matrix4 &p_transform, float &r_min, float &r_max) const {
	face.project_range(p_axis, p_transform, r_min, r_max);
}

void TriangleVolume::get_support(const Vector3 &p_direction, const Matrix4 &p_transform, Vector3 *p_supports, int &r_count, int p_max) const {
	face.get_support(p_direction, p_transform, p_supports, r_count, p_max);
}

bool TriangleVolume::intersect_segment(const Matrix4 &p_transform, const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal) const {
	(void)p_transform;
	(void)p_from;
	(void)p_to;
	(void)r_point;
	(void)r_normal;
	return false;
}

Vector3 TriangleVolume::get_local_inertia(float p_mass) const {
	(void)p_mass;
	return Vector3(1, 1, 1);
}

Rect3 TriangleVolume::compute_AABB(const Matrix4 &p_transform) const {
	// Each vertex is placed before it enters the box, so the box fits the turned triangle; turning
	// a finished local box and enclosing that again could only give an equal or larger one.
	PointBox box;
	for (int i = 0; i < 3; i++) {
		Vector3 v = face.vertex[i];
		box.add(p_transform.transform(v));
	}
	return box.get();
}

Vector3 TriangleVolume::get_center(const Matrix4 &p_transform) const {
	// The mean can be taken in local space and placed once, since a rigid transform carries the
	// mean of three points to the mean of the placed points.
	Vector3 c = face.get_median_point();
	return p_transform.transform(c);
}

void TriangleVolume::set_face(const Face3 &p_face) {
	face = p_face;
}

Face3 TriangleVolume::set_face() const {
	return face;
}

IAPIRef TriangleVolume::_iapi_default_instance_func(const String &p_type, const Table<String, Variant> &p_params) {
	(void)p_type;
	(void)p_params;
	return iref_from_new<IAPI>(memnew(TriangleVolume()));
}
