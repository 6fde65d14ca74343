// EllipsoidVolume: an ellipsoid whose semi-axes lie along its local X, Y and Z; every pair holding one goes to the support-mapping separator.
#ifndef ELLIPSOID_VOLUME_H
#define ELLIPSOID_VOLUME_H

#include "collision/volume.h"

// Immutable after construction, so one ellipsoid can be shared and queried by
// any number of bodies. The transform must be a rotation plus a translation:
// world points reach local space through the transposed rotation.
class EllipsoidVolume : public Volume {
	IOBJ_TYPE(EllipsoidVolume, Volume);

	Vector3 radius;

public:
	// The one property, "radius", is a creation parameter; set() ignores every name.
	void set(String p_path, const Variant &p_value) override;
	Variant get(String p_path) const override;
	void get_property_list(List<PropertyInfo> *p_list) const override;

	VolumeType get_volume_type() const override;
	// The dot products of the axis with the supports along +axis and -axis.
	void project_range(const Vector3 &p_axis, const Matrix4 &p_transform, float &r_min, float &r_max) const override;
	// One surface point: the local direction, normalised, scaled by the radius
	// (not the farthest point when the radii differ). A zero direction gives the centre.
	void get_support(const Vector3 &p_direction, const Matrix4 &p_transform, Vector3 *p_supports, int &r_count, int p_max) const override;
	// A segment that starts inside hits where it leaves, with the normal pointing
	// inwards. A segment of no length, or a radius that gives no numbers, never hits.
	bool intersect_segment(const Matrix4 &p_transform, const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal) const override;
	Vector3 get_local_inertia(float p_mass) const override;
	// The box around the eight placed corners of the local box.
	Rect3 compute_AABB(const Matrix4 &p_transform) const override;
	Vector3 get_center(const Matrix4 &p_transform) const override;

	Vector3 get_radius() const { return radius; }

	// Builds an ellipsoid from "radius" (a vector of numbers); a null reference after a report otherwise.
	static IAPIRef _iapi_default_instance_func(const String &p_type, const Table<String, Variant> &p_params);

	// Semi-axes of 1.
	EllipsoidVolume();
	// Stores the radius as given, zero or negative components included.
	EllipsoidVolume(const Vector3 &p_radius);
	~EllipsoidVolume() override;
};

#endif
