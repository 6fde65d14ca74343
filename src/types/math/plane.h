// Plane: the oriented plane normal.p = d; the normal's side is over (outside).
#ifndef PLANE_H
#define PLANE_H

#include "types/math/vector3.h"

// Winding of three points, seen from the side their normal points to. Every
// int32_t is a value of the type: a script may hand any number, which counts
// as COUNTERCLOCKWISE unless it is CLOCKWISE.
enum ClockDirection : int32_t {
	CLOCKWISE = 0,
	COUNTERCLOCKWISE = 1
};

struct Plane {
	enum IntersectResult {
		INTERSECT_NONE = 0,
		INTERSECT_COPLANAR = 1,
		INTERSECT_POINT = 2
	};

	Vector3 normal;
	real_t d;

	inline Plane(real_t p_a = 0, real_t p_b = 0, real_t p_c = 0, real_t p_d = 0) :
			normal(p_a, p_b, p_c), d(p_d) {}
	inline Plane(const Vector3 &p_normal, real_t p_d) :
			normal(p_normal), d(p_d) {}
	// The plane through a point with the given normal.
	inline Plane(const Vector3 &p_point, const Vector3 &p_normal) :
			normal(p_normal), d(p_normal.dot(p_point)) {}
	// Through three points; the normal is normalised (zero for collinear points).
	Plane(const Vector3 &p_point1, const Vector3 &p_point2, const Vector3 &p_point3, ClockDirection p_dir = CLOCKWISE);

	inline const Vector3 &get_normal() const { return normal; }
	inline void set_normal(const Vector3 &p_normal) { normal = p_normal; }
	inline real_t get_length() const { return normal.length(); }
	// Scales to a unit normal; a zero normal makes all four numbers 0.
	Plane &normalize();
	inline Plane operator-() const { return Plane(-normal, -d); }

	inline real_t distance_to_point(const Vector3 &p_point) const { return normal.dot(p_point) - d; }
	inline bool is_point_over(const Vector3 &p_point) const { return normal.dot(p_point) > d; }
	inline bool has_point(const Vector3 &p_point, real_t p_epsilon = 0.00001) const {
		return Math::absf(normal.dot(p_point) - d) <= p_epsilon;
	}
	// Normals within 0.999 (dot) and distances within 0.0001.
	bool is_almost_like(const Plane &p_plane) const;
	// normal.d: the point nearest the origin when the normal is unit length.
	inline Vector3 get_any_point() const { return normal * d; }
	Vector3 get_any_perpendicular_normal() const;

	// The common point of three planes; false (result untouched) when they are nearly dependent.
	bool get_intersection_with_planes(const Plane &p_plane1, const Plane &p_plane2, Vector3 *p_result) const;
	// INTERSECT_POINT with the crossing point, or INTERSECT_NONE (parallel or outside the segment).
	int get_intersection_with_segment(Vector3 p_from, Vector3 p_to, Vector3 *p_result, real_t p_epsilon = 0.00001) const;
	// INTERSECT_POINT with the crossing point ahead of the ray's start, or INTERSECT_NONE.
	int get_intersection_with_ray(Vector3 p_from, Vector3 p_dir, Vector3 *p_result, real_t p_epsilon = 0.00001) const;
	// The line through from along dir: INTERSECT_COPLANAR (result = from) when it runs
	// parallel to the plane, else INTERSECT_POINT where the line meets the plane, on
	// either side of from.
	int get_intersection_with_rect(Vector3 p_from, Vector3 p_dir, Vector3 *p_result, real_t p_epsilon = 0.00001) const;
	// Clip the segment to the over (under) side; true when some part of it is there.
	bool get_segment_over(Vector3 &p_from, Vector3 &p_to, real_t p_epsilon = 0.00001) const;
	bool get_segment_under(Vector3 &p_from, Vector3 &p_to, real_t p_epsilon = 0.00001) const;

	// "nx, ny, nz, d"
	operator String() const;

	inline bool operator==(const Plane &p_plane) const { return normal == p_plane.normal && d == p_plane.d; }
	inline bool operator!=(const Plane &p_plane) const { return !(*this == p_plane); }
};

#endif
