// PillVolume: its properties, the queries on the placed capsule and the factory.
#include "collision/pill_volume.h"

#include <cmath>

#include "os/memory.h"

namespace {

// A world direction in the transform's local axes.
Vector3 to_local(const Matrix4 &p_transform, const Vector3 &p_direction) {
	const float *m = p_transform.elements;
	return Vector3(p_direction.dot(Vector3(m[0], m[1], m[2])), p_direction.dot(Vector3(m[4], m[5], m[6])),
			p_direction.dot(Vector3(m[8], m[9], m[10])));
}

Vector3 placed(const Matrix4 &p_transform, const Vector3 &p_local) {
	Vector3 v = p_local;
	return p_transform.transform(v);
}

} // namespace

PillVolume::PillVolume(float p_height, float p_radius) :
		height(p_height), radius(p_radius) {}

PillVolume::~PillVolume() {}

float PillVolume::get_half_height() const {
	return std::fabs(height) * 0.5f;
}

void PillVolume::set(String p_path, const Variant &p_value) {
	(void)p_path;
	(void)p_value;
}

Variant PillVolume::get(String p_path) const {
	if (p_path == "radius") {
		return Variant((double)radius);
	}
	if (p_path == "height") {
		return Variant((double)height);
	}
	return Variant();
}

void PillVolume::get_property_list(List<PropertyInfo> *p_list) const {
	p_list->push_back(PropertyInfo(Variant::REAL, "radius", PropertyInfo::USAGE_CREATION_PARAM));
	p_list->push_back(PropertyInfo(Variant::REAL, "height", PropertyInfo::USAGE_CREATION_PARAM));
}

Volume::VolumeType PillVolume::get_volume_type() const {
	return PILL;
}

Vector3 PillVolume::cap_point(const Matrix4 &p_transform, const Vector3 &p_local) const {
	float half = get_half_height();
	float h = p_local.y > 0 ? half : -half;
	return placed(p_transform, Vector3(radius * p_local.x, (float)((double)(radius * p_local.y) + (double)h), radius * p_local.z));
}

void PillVolume::get_support(const Vector3 &p_direction, const Matrix4 &p_transform, Vector3 *p_supports, int &r_count, int p_max) const {
	ERR_FAIL_COND(p_max==0);
	// Callers pass 1 or more; a negative room has nothing to write into.
	if (p_max < 0) {
		r_count = 0;
		return;
	}
	float half = get_half_height();
	Vector3 d = to_local(p_transform, p_direction).get_normalized();
	// A pill without length has one support point in every direction: the two
	// ends of a side line would coincide, and a contact solver given such an
	// edge finds no contact against another edge.
	if (p_max < 2 || std::fabs((double)d.y) >= 0.02 || half == 0) {
		p_supports[0] = cap_point(p_transform, d);
		r_count = 1;
		return;
	}
	d.y = 0;
	d.normalize();
	p_supports[0] = placed(p_transform, Vector3(radius * d.x, half, radius * d.z));
	p_supports[1] = placed(p_transform, Vector3(radius * d.x, -half, radius * d.z));
	r_count = 2;
}

void PillVolume::project_range(const Vector3 &p_axis, const Matrix4 &p_transform, float &r_min, float &r_max) const {
	Vector3 u = p_axis.get_normalized();
	// The single supports along the axis and against it: the local direction
	// against it is exactly the negated one, so it is worked out once.
	Vector3 d = to_local(p_transform, p_axis).get_normalized();
	r_max = u.dot(cap_point(p_transform, d));
	r_min = u.dot(cap_point(p_transform, -d));
}

bool PillVolume::intersect_segment(const Matrix4 &p_transform, const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal) const {
	(void)p_transform;
	(void)p_from;
	(void)p_to;
	(void)r_point;
	(void)r_normal;
	return false;
}

Rect3 PillVolume::compute_AABB(const Matrix4 &p_transform) const {
	float r = radius;
	float e = (float)((double)get_half_height() + (double)r);
	Rect3 box(Vector3(-r - 0.2f, -e - 0.2f, -r - 0.2f), Vector3(2 * r + 0.4f, 2 * e + 0.4f, 2 * r + 0.4f));
	p_transform.transform_aabb(box);
	return box;
}

Vector3 PillVolume::get_local_inertia(float p_mass) const {
	Vector3 size = PillVolume::compute_AABB(Matrix4()).size;
	const float k = 0.0833333f;
	return Vector3((size.y * size.y + size.z * size.z) * p_mass * k, (size.x * size.x + size.z * size.z) * p_mass * k,
			(size.x * size.x + size.y * size.y) * p_mass * k);
}

Vector3 PillVolume::get_center(const Matrix4 &p_transform) const {
	return p_transform.get_translation();
}

IAPIRef PillVolume::_iapi_default_instance_func(const String &p_type, const Table<String, Variant> &p_params) {
	(void)p_type;
	ERR_FAIL_COND_V(!p_params.has("radius"), IRef<IAPI>());
	ERR_FAIL_COND_V(!p_params.has("height"), IRef<IAPI>());
	if (p_params.get("radius").get_type() != Variant::REAL) {
		ERR_REPORT("Condition ' p_params[\"radius\"].get_type()!=Variant::REAL ' failed. returned: IRef<IAPI>()");
		return IRef<IAPI>();
	}
	if (p_params.get("height").get_type() != Variant::REAL) {
		ERR_REPORT("Condition ' p_params[\"height\"].get_type()!=Variant::REAL ' failed. returned: IRef<IAPI>()");
		return IRef<IAPI>();
	}
	float radius = (float)p_params.get("radius").get_real();
	float height = (float)p_params.get("height").get_real();
	// A stored measure beyond a float, or not a number, would make every query answer not a number.
	ERR_FAIL_COND_V(!std::isfinite(radius) || !std::isfinite(height), IRef<IAPI>());
	return iref_from_new<IAPI>(memnew(PillVolume(height, radius)));
}
