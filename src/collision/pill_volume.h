// PillVolume: the capsule collision shape, the points within a radius of a segment along the local Y axis.
#ifndef PILL_VOLUME_H
#define PILL_VOLUME_H

#include "collision/volume.h"

// The core segment runs from (0, -height / 2, 0) to (0, height / 2, 0); the
// pill and convex separators read the two measures directly, everything else
// goes through the Volume slots. The measures are fixed at creation.
class PillVolume : public Volume {
	IOBJ_TYPE(PillVolume, Volume);

	float height;
	float radius;

	// The placed point of the cap on the side of the unit local direction.
	Vector3 cap_point(const Matrix4 &p_transform, const Vector3 &p_local) const;

public:
	// "radius" and "height" are creation parameters; set() ignores every name.
	void set(String p_path, const Variant &p_value) override;
	Variant get(String p_path) const override;
	void get_property_list(List<PropertyInfo> *p_list) const override;

	VolumeType get_volume_type() const override;
	// From the cap supports along the axis and against it.
	void project_range(const Vector3 &p_axis, const Matrix4 &p_transform, float &r_min, float &r_max) const override;
	// One cap point, or the two ends of the side line facing the direction when
	// it lies within 0.02 of perpendicular to the axis and room allows. A pill
	// without length answers one point: it is a sphere.
	void get_support(const Vector3 &p_direction, const Matrix4 &p_transform, Vector3 *p_supports, int &r_count, int p_max) const override;
	// Segments are not tested against pills: always false, nothing written.
	bool intersect_segment(const Matrix4 &p_transform, const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal) const override;
	// The solid-box moments of the margin-grown local box.
	Vector3 get_local_inertia(float p_mass) const override;
	// The pill's box grown by 0.2 on every side, then placed.
	Rect3 compute_AABB(const Matrix4 &p_transform) const override;
	Vector3 get_center(const Matrix4 &p_transform) const override;

	float get_height() const { return height; }
	float get_radius() const { return radius; }
	// Half the core segment's length. A negative height describes the same
	// segment with its ends exchanged, so its magnitude is used.
	float get_half_height() const;

	// Builds a pill from its stored "radius" and "height" (finite reals); a null
	// reference after a report otherwise.
	static IAPIRef _iapi_default_instance_func(const String &p_type, const Table<String, Variant> &p_params);

	// Height first, radius second, stored as given.
	PillVolume(float p_height = 1.0f, float p_radius = 1.0f);
	~PillVolume() override;
};

#endif
