// Face3: the triangle value type and the single-triangle queries of collision and mesh processing.
#ifndef FACE3_H
#define FACE3_H

#include "types/math/matrix4.h"

// Winding: with e1 = vertex[1] - vertex[0] and e2 = vertex[2] - vertex[0] the
// COUNTERCLOCKWISE normal is e1 x e2 and the CLOCKWISE normal e2 x e1. CLOCKWISE
// is the default wherever a direction is chosen, and every plane-based query
// below uses the CLOCKWISE plane. No operation changes the face.
struct Face3 {
	enum Side {
		SIDE_OVER = 0,
		SIDE_UNDER = 1,
		SIDE_SPANNING = 2,
		SIDE_COPLANAR = 3
	};

	Vector3 vertex[3];

	Face3() {}
	Face3(const Vector3 &p_v1, const Vector3 &p_v2, const Vector3 &p_v3) {
		vertex[0] = p_v1;
		vertex[1] = p_v2;
		vertex[2] = p_v3;
	}

	// The plane through the vertices with a unit normal (zero for a degenerate
	// triangle); any direction other than CLOCKWISE counts as COUNTERCLOCKWISE.
	Plane get_plane(ClockDirection p_dir = CLOCKWISE) const;
	// The centroid.
	Vector3 get_median_point() const;
	Rect3 get_aabb() const;
	// True when the sine of the angle at vertex 0 exceeds epsilon: false for a
	// zero-length edge at vertex 0 and for collinear vertices.
	bool has_area(double p_epsilon = 1e-5) const;
	// The winding seen from the origin; a plane through the origin gives CLOCKWISE.
	ClockDirection get_clock_dir() const;
	// Where the other face lies relative to this face's plane; vertices within
	// epsilon of the plane count nowhere.
	Side get_side_of(const Face3 &p_face, double p_epsilon = 1e-5, ClockDirection p_dir = CLOCKWISE) const;

	// Hits from either side, edges and vertices included; a hit at or behind the
	// ray's start (t <= 1e-5) does not count. The point is written only on a hit.
	bool intersects_ray(const Vector3 &p_from, const Vector3 &p_dir, Vector3 *r_intersection = nullptr) const;
	// As the ray from p_from towards p_to, with the hit within the segment (1e-5 < t <= 1).
	bool intersects_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 *r_intersection = nullptr) const;
	// Separating-axis test; touching counts as intersecting.
	bool intersects_aabb(const Rect3 &p_aabb) const;

	// Writes the parts over the plane (flag true) and then those under it (flag
	// false) into room for four faces and flags, and answers how many it wrote.
	// A face without area, or a split that would need more than four points on
	// a side, reports and writes nothing.
	int split_by_plane(const Plane &p_plane, Face3 *p_res, bool *p_is_point_over, double _epsilon = 1e-5) const;

	// Smallest and largest axis . (transformed vertex).
	void project_range(const Vector3 &p_axis, const Matrix4 &p_transform, real_t &r_min, real_t &r_max) const;
	// The transformed points farthest along the direction: the whole face (up to
	// three points) when its CLOCKWISE normal is within 0.95 of the direction,
	// an edge nearly perpendicular to it, or the farthest vertex. Never more than
	// p_max points; nothing at all (count unwritten) when p_max <= 0. The
	// transform's rotation part is taken as orthonormal.
	void get_support(const Vector3 &p_direction, const Matrix4 &p_transform, Vector3 *p_vertices, int &r_count, int p_max) const;
};

#endif
