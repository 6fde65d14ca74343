// PlaneVolume: the half-space behind a plane, the side its normal points away from.
#ifndef PLANE_VOLUME_H
#define PLANE_VOLUME_H

#include "collision/volume.h"

// The queries ignore the transform (but for get_center): an infinite solid has
// no range, support point or finite box. The plane separator places the plane itself.
class PlaneVolume : public Volume {
	IOBJ_TYPE(PlaneVolume, Volume);

	Plane plane;

public:
	// The one property, "plane", is a creation parameter; set() ignores every
	// name, and the plane changes only through set_plane.
	void set(String p_path, const Variant &p_value) override;
	Variant get(String p_path) const override;
	void get_property_list(List<PropertyInfo> *p_list) const override;

	VolumeType get_volume_type() const override;
	// Always 0 to 0.
	void project_range(const Vector3 &p_axis, const Matrix4 &p_transform, float &r_min, float &r_max) const override;
	// Always no point.
	void get_support(const Vector3 &p_direction, const Matrix4 &p_transform, Vector3 *p_supports, int &r_count, int p_max) const override;
	// Never a hit.
	bool intersect_segment(const Matrix4 &p_transform, const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal) const override;
	// (1e8, 1e8, 1e8), whatever the mass.
	Vector3 get_local_inertia(float p_mass) const override;
	// A box 2e10 wide around the origin, whatever the transform.
	Rect3 compute_AABB(const Matrix4 &p_transform) const override;
	Vector3 get_center(const Matrix4 &p_transform) const override;

	// Stored as given, without normalisation.
	void set_plane(const Plane &p_plane);
	Plane get_plane() const;

	// Builds a plane volume from its stored "plane"; a null reference after a report when it is missing or not a plane.
	static IAPIRef _iapi_default_instance_func(const String &p_type, const Table<String, Variant> &p_params);

	// The ground plane y = 0, solid below.
	PlaneVolume();
	PlaneVolume(const Plane &p_plane);
	~PlaneVolume() override;
};

#endif
