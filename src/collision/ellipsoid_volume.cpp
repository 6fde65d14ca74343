// EllipsoidVolume: its property, the queries on the placed ellipsoid (supports, ranges, box, the segment test in unit-sphere space) and the factory.
#include "collision/ellipsoid_volume.h"

#include <cmath>

#include "collision/point_box.h"
#include "os/memory.h"

namespace {

// A world point or direction in the volume's local axes (the transposed rotation).
Vector3 to_local(const Matrix4 &p_transform, const Vector3 &p_v) {
	return Vector3(p_transform.get_x().dot(p_v), p_transform.get_y().dot(p_v), p_transform.get_z().dot(p_v));
}

bool is_finite(const Vector3 &p_v) {
	return std::isfinite(p_v.x) && std::isfinite(p_v.y) && std::isfinite(p_v.z);
}

} // namespace

EllipsoidVolume::EllipsoidVolume() :
		radius(1, 1, 1) {}

EllipsoidVolume::EllipsoidVolume(const Vector3 &p_radius) :
		radius(p_radius) {}

EllipsoidVolume::~EllipsoidVolume() {}

void EllipsoidVolume::set(String p_path, const Variant &p_value) {
	(void)p_path;
	(void)p_value;
}

Variant EllipsoidVolume::get(String p_path) const {
	if (p_path == "radius") {
		return Variant(radius);
	}
	return Variant();
}

void EllipsoidVolume::get_property_list(List<PropertyInfo> *p_list) const {
	p_list->push_back(PropertyInfo(Variant::VECTOR3, "radius", PropertyInfo::USAGE_CREATION_PARAM));
}

Volume::VolumeType EllipsoidVolume::get_volume_type() const {
	return ELLIPSOID;
}

void EllipsoidVolume::project_range(const Vector3 &p_axis, const Matrix4 &p_transform, float &r_min, float &r_max) const {
	Vector3 high, low;
	int count = 0;
	get_support(p_axis, p_transform, &high, count, 1);
	get_support(-p_axis, p_transform, &low, count, 1);
	r_max = p_axis.dot(high);
	r_min = p_axis.dot(low);
}

void EllipsoidVolume::get_support(const Vector3 &p_direction, const Matrix4 &p_transform, Vector3 *p_supports, int &r_count, int p_max) const {
	// The point always goes to the first entry: a caller that gives no room gets none.
	ERR_FAIL_COND(p_max<1);
	Vector3 local = to_local(p_transform, p_direction);
	local.normalize();
	Vector3 point = radius * local;
	p_supports[0] = p_transform.transform(point);
	r_count = 1;
}

bool EllipsoidVolume::intersect_segment(const Matrix4 &p_transform, const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal) const {
	// In the space where the ellipsoid is the unit sphere.
	Vector3 t = p_transform.get_translation();
	Vector3 inverse(1.0f / radius.x, 1.0f / radius.y, 1.0f / radius.z);
	Vector3 f = to_local(p_transform, p_from - t) * inverse;
	Vector3 g = to_local(p_transform, p_to - t) * inverse;
	Vector3 d = g - f;
	float len = d.length();
	d = d * (1.0f / len);
	float b = f.dot(d);
	float c = f.squared_length() - 1.0f;
	float disc = b * b - c;
	// Also false for a segment of no length: its direction is not a number.
	if (!(disc >= 0)) {
		return false;
	}
	float s = (float)Math::sqrt(disc);
	float k = -b - s;
	if (!(k >= 0)) {
		k = s - b;
		if (!(k >= 0)) {
			return false;
		}
	}
	if (k > len) {
		return false;
	}
	Vector3 q = f + d * k;
	float sign = (c >= 0) ? 1.0f : -1.0f;
	Vector3 point = q * radius;
	Vector3 normal = q * sign * radius;
	p_transform.transform(point);
	p_transform.transform_no_translation(normal);
	normal.normalize();
	// A flat or inverted ellipsoid can bring the unit-sphere point back as
	// something that is not a number: no hit rather than a point nowhere.
	if (!is_finite(point) || !is_finite(normal)) {
		return false;
	}
	r_point = point;
	r_normal = normal;
	return true;
}

Vector3 EllipsoidVolume::get_local_inertia(float p_mass) const {
	float k = 0.2f * p_mass;
	float xx = radius.x * radius.x;
	float yy = radius.y * radius.y;
	float zz = radius.z * radius.z;
	return Vector3(k * (yy + zz), k * (xx + zz), k * (xx + yy));
}

Rect3 EllipsoidVolume::compute_AABB(const Matrix4 &p_transform) const {
	PointBox box;
	for (int i = 0; i < 8; i++) {
		Vector3 corner((i & 1) ? radius.x : -radius.x, (i & 2) ? radius.y : -radius.y, (i & 4) ? radius.z : -radius.z);
		box.add(p_transform.transform(corner));
	}
	return box.get();
}

Vector3 EllipsoidVolume::get_center(const Matrix4 &p_transform) const {
	return p_transform.get_translation();
}

IAPIRef EllipsoidVolume::_iapi_default_instance_func(const String &p_type, const Table<String, Variant> &p_params) {
	(void)p_type;
	ERR_FAIL_COND_V(!p_params.has("radius"), IRef<IAPI>());
	if (p_params.get("radius").get_type() != Variant::VECTOR3) {
		ERR_REPORT("Condition ' p_params[\"radius\"].get_type()!=Variant::VECTOR3 ' failed. returned: IRef<IAPI>()");
		return IRef<IAPI>();
	}
	Vector3 radius = p_params.get("radius").get_vector3();
	// A radius that is not a number would make every query answer not a number.
	ERR_FAIL_COND_V(!is_finite(radius), IRef<IAPI>());
	return iref_from_new<IAPI>(memnew(EllipsoidVolume(radius)));
}
