// ConvexGroup: a convex volume as a shared array of outward-facing planes, for frustum culling.
#ifndef CONVEX_GROUP_H
#define CONVEX_GROUP_H

#include "types/dvector.h"
#include "types/math/matrix4.h"

// A point p is inside when normal . p <= d for every plane. Copies share the
// planes as DVector does. An empty group contains everything.
class ConvexGroup : public DVector<Plane> {
public:
	// Indices of the planes made by create_from_projection.
	enum {
		PLANE_NEAR = 0,
		PLANE_FAR = 1,
		PLANE_LEFT = 2,
		PLANE_TOP = 3,
		PLANE_RIGHT = 4,
		PLANE_BOTTOM = 5,
	};

	// Replaces the planes by the six frustum planes of the matrix, unit-length:
	// eye space for a projection, world space for projection . view.
	void create_from_projection(const Matrix4 &p_matrix);
	// False when some plane has all eight corners strictly over it. Conservative:
	// a box outside the volume near one of its edges or corners can pass.
	bool intersects_with_aabb(const Rect3 &p_aabb) const;
	// False when some plane has every point strictly over it, and false for no
	// points at all unless the group is empty.
	bool intersects(const Vector3 *p_points, int p_point_count) const;

	ConvexGroup() {}
};

#endif
