// Spline: a straight-segment path through control points, sampled by the fraction of its length.
#ifndef SPLINE_H
#define SPLINE_H

#include "types/dvector.h"
#include "types/math/vector3.h"

// Copies share the point and cache arrays as DVector does. The offset cache is
// rebuilt lazily, on the first length or sample after the points change.
class Spline {
	DVector<Vector3> points;
	// Fraction of the total length at which each point lies (0 first, 1 last).
	mutable DVector<float> offset_cache;
	mutable bool cache_dirty;
	mutable real_t length;

	void update_cache() const;

public:
	Spline();

	int get_point_count() const;
	// New points are (0, 0, 0).
	void set_point_count(int p_count);
	// Appends the point and answers its index.
	int add_point(const Vector3 &p_point);
	// An index outside the points reports and changes nothing.
	void set_point(int p_idx, const Vector3 &p_point);
	// An index outside the points reports and gives (0, 0, 0).
	Vector3 get_point(int p_idx) const;
	// The sum of the distances between consecutive points.
	real_t get_length() const;
	// The point at fraction t of the length, linear between control points; t
	// outside [0, 1] or not a number reports and gives (0, 0, 0). A path whose
	// points all coincide answers its first point.
	Vector3 interpolate(real_t p_t) const;
};

#endif
