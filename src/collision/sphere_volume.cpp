// SphereVolume: its property, the queries on the placed ball and the factory.
#include "collision/sphere_volume.h"

#include <cmath>

#include "os/memory.h"

SphereVolume::SphereVolume(float p_radius) :
		radius(p_radius) {}

SphereVolume::~SphereVolume() {}

void SphereVolume::set(String p_path, const Variant &p_value) {
	(void)p_path;
	(void)p_value;
}

Variant SphereVolume::get(String p_path) const {
	if (p_path == "radius") {
		return Variant((double)radius);
	}
	return Variant();
}

void SphereVolume::get_property_list(List<PropertyInfo> *p_list) const {
	p_list->push_back(PropertyInfo(Variant::REAL, "radius", PropertyInfo::USAGE_CREATION_PARAM));
}

Volume::VolumeType SphereVolume::get_volume_type() const {
	return SPHERE;
}

void SphereVolume::project_range(const Vector3 &p_axis, const Matrix4 &p_transform, float &r_min, float &r_max) const {
	float c = p_axis.dot(p_transform.get_translation());
	r_min = c - radius;
	r_max = c + radius;
}

void SphereVolume::get_support(const Vector3 &p_direction, const Matrix4 &p_transform, Vector3 *p_supports, int &r_count, int p_max) const {
	ERR_FAIL_COND(p_max<1);
	p_supports[0] = p_transform.get_translation() + p_direction * radius;
	r_count = 1;
}

bool SphereVolume::intersect_segment(const Matrix4 &p_transform, const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal) const {
	Vector3 c = p_transform.get_translation();
	Vector3 e = p_to - p_from;
	float len = e.length();
	// A segment without length (or with no length that is a number) meets nothing.
	if (!(len > 0)) {
		return false;
	}
	Vector3 u = e * (1.0f / len);
	Vector3 f = p_from - c;
	float b = f.dot(u);
	float k = f.squared_length() - radius * radius;
	float q = b * b - k;
	if (!(q >= 0)) {
		return false;
	}
	float s = (float)Math::sqrt(q);
	float t = -b - s;
	if (t < 0) {
		t = s - b;
		if (t < 0) {
			return false;
		}
	}
	if (t > len) {
		return false;
	}
	r_point = p_from + u * t;
	// Starting inside, the hit is where the segment leaves: the normal faces the centre.
	r_normal = (k >= 0) ? (r_point - c).get_normalized() : (c - r_point).get_normalized();
	return true;
}

Vector3 SphereVolume::get_local_inertia(float p_mass) const {
	float i = (float)(0.4 * (double)p_mass * (double)radius * (double)radius);
	return Vector3(i, i, i);
}

Rect3 SphereVolume::compute_AABB(const Matrix4 &p_transform) const {
	Vector3 r(radius, radius, radius);
	return Rect3(p_transform.get_translation() - r, r * 2.0f);
}

Vector3 SphereVolume::get_center(const Matrix4 &p_transform) const {
	return p_transform.get_translation();
}

void SphereVolume::set_radius(float p_radius) {
	ERR_FAIL_COND(p_radius <=0.0);
	// Not a number passes the test above, and would make every query answer not a number.
	ERR_FAIL_COND(std::isnan(p_radius) || std::isinf(p_radius));
	radius = p_radius;
}

float SphereVolume::get_radius() const {
	return radius;
}

IAPIRef SphereVolume::_iapi_default_instance_func(const String &p_type, const Table<String, Variant> &p_params) {
	(void)p_type;
	ERR_FAIL_COND_V(!p_params.has("radius"), IRef<IAPI>());
	if (p_params.get("radius").get_type() != Variant::REAL) {
		ERR_REPORT("Condition ' p_params[\"radius\"].get_type()!=Variant::REAL ' failed. returned: IRef<IAPI>()");
		return IRef<IAPI>();
	}
	ERR_FAIL_COND_V(p_params.get("radius").get_real()<=0.0, IRef<IAPI>());
	double radius = p_params.get("radius").get_real();
	// A stored radius beyond a float, or not a number, would make every query answer not a number.
	ERR_FAIL_COND_V(!std::isfinite((float)radius), IRef<IAPI>());
	return iref_from_new<IAPI>(memnew(SphereVolume((float)radius)));
}
