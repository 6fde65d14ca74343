// SphereVolume: the ball of a given radius around the origin of its placement.
#ifndef SPHERE_VOLUME_H
#define SPHERE_VOLUME_H

#include "collision/volume.h"

// Only the translation of a transform places a sphere: rotation and scale do not change it.
class SphereVolume : public Volume {
	IOBJ_TYPE(SphereVolume, Volume);

	float radius;

public:
	// The one property, "radius", is a creation parameter; set() ignores every
	// name, and the radius changes only through set_radius.
	void set(String p_path, const Variant &p_value) override;
	Variant get(String p_path) const override;
	void get_property_list(List<PropertyInfo> *p_list) const override;

	VolumeType get_volume_type() const override;
	void project_range(const Vector3 &p_axis, const Matrix4 &p_transform, float &r_min, float &r_max) const override;
	// The one point centre + radius . direction (the direction is not normalised).
	void get_support(const Vector3 &p_direction, const Matrix4 &p_transform, Vector3 *p_supports, int &r_count, int p_max) const override;
	// A segment that starts inside hits where it leaves, with the normal pointing inwards.
	bool intersect_segment(const Matrix4 &p_transform, const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal) const override;
	Vector3 get_local_inertia(float p_mass) const override;
	Rect3 compute_AABB(const Matrix4 &p_transform) const override;
	Vector3 get_center(const Matrix4 &p_transform) const override;

	// Keeps the old radius, after a report, unless the new one is a number above 0.
	void set_radius(float p_radius);
	float get_radius() const;

	// Builds a sphere from its stored "radius" (a real above 0); a null reference after a report otherwise.
	static IAPIRef _iapi_default_instance_func(const String &p_type, const Table<String, Variant> &p_params);

	// Stores the radius as given.
	SphereVolume(float p_radius = 1.0f);
	~SphereVolume() override;
};

#endif
