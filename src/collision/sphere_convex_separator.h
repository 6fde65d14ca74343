// SphereConvexSeparator: contacts between a sphere and a convex polyhedron, in either order, by a separating-axis test.
#ifndef SPHERE_CONVEX_SEPARATOR_H
#define SPHERE_CONVEX_SEPARATOR_H

#include "collision/volume_separator.h"

class ConvexPolygonVolume;

// The axes are the hull's face normals, the perpendiculars from the sphere's
// centre to the lines of its edges and the directions from its vertices to the
// centre. The hull is read face by face, so only a real ConvexPolygonVolume is
// taken; the sphere is read through its Volume queries alone. Stateless.
class SphereConvexSeparator : public VolumeSeparator {
	// Tests one axis; false when it separates (or cannot be compared).
	bool test_axis(const Vector3 &p_axis, const ConvexPolygonVolume &p_hull, const Matrix4 &p_hull_transform, const Volume &p_sphere, const Matrix4 &p_sphere_transform, float &r_best_depth, Vector3 &r_best_axis, bool &r_bad) const;

public:
	String get_name() const override;
	// One volume answers SPHERE and the other is a ConvexPolygonVolume answering CONVEX_POLYGON.
	bool handles(const Volume &p_A, const Volume &p_B) const override;
	void separate(const Volume &p_A, const Matrix4 &p_transform_A, const Volume &p_B, const Matrix4 &p_transform_B, VolumeContactHandler *p_handler) const override;
};

#endif
