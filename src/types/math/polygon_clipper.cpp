// PolygonClipper: the plane clip of the current polygon into the spare buffer.
#include "types/math/polygon_clipper.h"

enum {
	SIDE_INSIDE = -1,
	SIDE_ON = 0,
	SIDE_OUTSIDE = 1
};

PolygonClipper::PolygonClipper() :
		polygon(buffer_a), spare(buffer_b), polygon_len(0), polygon_max(MAX_POINTS) {
	for (int i = 0; i < MAX_POINTS; i++) {
		side[i] = 0;
	}
}

PolygonClipper::PolygonClipper(const PolygonClipper &p_other) :
		PolygonClipper() {
	*this = p_other;
}

PolygonClipper &PolygonClipper::operator=(const PolygonClipper &p_other) {
	if (this == &p_other) {
		return *this;
	}
	// The buffer pointers must stay inside this object, so only the points are copied.
	polygon = buffer_a;
	spare = buffer_b;
	polygon_len = p_other.polygon_len;
	for (int i = 0; i < polygon_len; i++) {
		polygon[i] = p_other.polygon[i];
	}
	return *this;
}

void PolygonClipper::add_point(const Vector3 &p_point) {
	ERR_FAIL_COND(polygon_len>=polygon_max);
	polygon[polygon_len++] = p_point;
}

Vector3 PolygonClipper::get_point(int p_which) const {
	ERR_FAIL_INDEX_V(p_which, polygon_len, Vector3());
	return polygon[p_which];
}

// The crossing of the edge from inside point A to outside point B.
static Vector3 crossing(const Plane &p_plane, const Vector3 &p_a, const Vector3 &p_b) {
	Vector3 ab = p_a - p_b;
	real_t k = (real_t)(-(double)p_plane.distance_to_point(p_a) / (double)p_plane.normal.dot(ab));
	return p_a + ab * k;
}

void PolygonClipper::clip(const Plane &p_plane) {
	if (polygon_len == 0) {
		return;
	}
	int inside = 0;
	int outside = 0;
	for (int i = 0; i < polygon_len; i++) {
		real_t dist = p_plane.distance_to_point(polygon[i]);
		if (dist < -0.00001) {
			side[i] = SIDE_INSIDE;
			inside++;
		} else if (dist > 0.00001) {
			side[i] = SIDE_OUTSIDE;
			outside++;
		} else {
			side[i] = SIDE_ON;
		}
	}
	if (outside == 0) {
		return;
	}
	if (inside == 0) {
		polygon_len = 0;
		return;
	}
	// Every crossing adds a point; a polygon that is not convex can have more
	// crossings than the spare buffer holds.
	int result_len = 0;
	for (int i = 0, prev = polygon_len - 1; i < polygon_len; prev = i++) {
		if (side[i] != SIDE_OUTSIDE) {
			result_len += (side[i] == SIDE_INSIDE && side[prev] == SIDE_OUTSIDE) ? 2 : 1;
		} else if (side[prev] == SIDE_INSIDE) {
			result_len++;
		}
	}
	ERR_FAIL_COND(result_len>polygon_max);
	int len = 0;
	for (int i = 0, prev = polygon_len - 1; i < polygon_len; prev = i++) {
		if (side[i] != SIDE_OUTSIDE) {
			if (side[i] == SIDE_INSIDE && side[prev] == SIDE_OUTSIDE) {
				spare[len++] = crossing(p_plane, polygon[i], polygon[prev]);
			}
			spare[len++] = polygon[i];
		} else if (side[prev] == SIDE_INSIDE) {
			spare[len++] = crossing(p_plane, polygon[prev], polygon[i]);
		}
	}
	Vector3 *t = polygon;
	polygon = spare;
	spare = t;
	polygon_len = len;
}
