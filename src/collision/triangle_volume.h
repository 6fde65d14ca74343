// TriangleVolume: one triangle as a convex volume, so that a single mesh triangle can be separated like any other volume.
#ifndef TRIANGLE_VOLUME_H
#define TRIANGLE_VOLUME_H

#include "collision/volume.h"

// Its owner overwrites the face before each test, so one triangle volume must
// not serve two tests at once. It has no properties and is never stored.
class TriangleVolume : public Volume {
	IOBJ_TYPE(TriangleVolume, Volume);

	Face3 face;

public:
	// No properties: get answers nil, set does nothing, the list gains nothing.
	void set(String p_path, const Variant &p_value) override;
	Variant get(String p_path) const override;
	void get_property_list(List<PropertyInfo> *p_list) const override;

	VolumeType get_volume_type() const override;
	void project_range(const Vector3 &p_axis, const Matrix4 &p_transform, float &r_min, float &r_max) const override;
	// One vertex, an edge or the whole face, as the face answers it; never more than p_max.
	void get_support(const Vector3 &p_direction, const Matrix4 &p_transform, Vector3 *p_supports, int &r_count, int p_max) const override;
	// Never a hit, and the outputs are left as they were.
	bool intersect_segment(const Matrix4 &p_transform, const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal) const override;
	// (1, 1, 1), whatever the mass.
	Vector3 get_local_inertia(float p_mass) const override;
	Rect3 compute_AABB(const Matrix4 &p_transform) const override;
	// The placed mean of the three vertices.
	Vector3 get_center(const Matrix4 &p_transform) const override;

	void set_face(const Face3 &p_face);
	// The face, read through the setter's name.
	Face3 set_face() const;

	// A triangle volume with every vertex at the origin; reads no parameter.
	static IAPIRef _iapi_default_instance_func(const String &p_type, const Table<String, Variant> &p_params);

	TriangleVolume();
	~TriangleVolume() override;
};

#endif
