// PolygonClipper: clips a convex polygon by planes in two fixed buffers, without allocating.
#ifndef POLYGON_CLIPPER_H
#define POLYGON_CLIPPER_H

#include "types/math/plane.h"

// The points are expected in order around a convex polygon; clipping keeps that
// order. Each clip writes into the spare buffer and swaps the two.
class PolygonClipper {
public:
	enum {
		MAX_POINTS = 128
	};

private:
	Vector3 buffer_a[MAX_POINTS];
	Vector3 buffer_b[MAX_POINTS];
	int side[MAX_POINTS];
	Vector3 *polygon;
	Vector3 *spare;
	int polygon_len;
	int polygon_max;

public:
	PolygonClipper();
	// Copies the current polygon; the copy points into its own buffers.
	PolygonClipper(const PolygonClipper &p_other);
	PolygonClipper &operator=(const PolygonClipper &p_other);

	inline void clear() { polygon_len = 0; }
	// Appends a point; a full polygon (128 points) reports and adds nothing.
	void add_point(const Vector3 &p_point);
	inline int get_point_count() const { return polygon_len; }
	// Point i; outside 0 .. count - 1 reports and gives (0, 0, 0).
	Vector3 get_point(int p_which) const;
	// Keeps the part under the plane (points within 0.00001 of it stay). A result
	// of more than 128 points (possible only for a polygon that is not convex)
	// reports and leaves the polygon unchanged.
	void clip(const Plane &p_plane);
};

#endif
