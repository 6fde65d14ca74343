// SphereConvexSeparator: contacts between a sphere and a convex polyhedron, in either order, by a separating-axis test.
#ifndef SPHERE_CONVEX_SEPARATOR_H
#define SPHERE_CONVEX_SEPARATOR_H

#include "collision/volume_separator.h"

// The axes are the hull's face normals, the perpendiculars from the sphere's
// centre to the lines of its edges and the directions from its vertices to the
// centre. The hull is read face by face, so only a real ConvexPolygonVolume is
// taken; the sphere is read through its Volume queries alone. Stateless.
class SphereConvexSeparator : public VolumeSeparator {
	struct Test;

public:
	String get_name() const override;
	// One volume answers SPHERE and the other is a ConvexPolygonVolume answering CONVEX_POLYGON.
	bool handles(const Volume &p_A, const Volume &p_B) const override;
	void separate(const Volume &p_A, const Matrix4 &p_transform_A, const Volume &p_B, const Matrix4 &p_transform_B, VolumeContactHandler *p_handler) const override;
};

#endif
