// HullAxisLanes: the edge and vertex axes of a placed hull made four at a time, for the screened separating-axis tests.
#ifndef HULL_AXIS_LANES_H
#define HULL_AXIS_LANES_H

#ifdef __SSE2__
#include <emmintrin.h>

#include <cmath>

#include "collision/convex_polygon_volume.h"
#include "collision/placed_hull.h"

// Each family of axes is built in lanes with the same products in the same
// order as its one-by-one form (Vector3::cross, differences of placed
// points), so every lane holds the same bits; lanes too short to have a
// direction are dropped as is_short drops them. Each generator hands the
// lanes to p_screen(x, y, z, lanes), lanes a bit set per axis to test in lane
// order, and stops at the first false.
class HullAxisLanes {
public:
	enum {
		LANES = 4,
		EDGE_ROOM = 64
	};

private:
	const PlacedHull &placed;
	alignas(16) float edge_x[EDGE_ROOM], edge_y[EDGE_ROOM], edge_z[EDGE_ROOM]; // b - a
	alignas(16) float end_x[EDGE_ROOM], end_y[EDGE_ROOM], end_z[EDGE_ROOM]; // b
	int edge_count = 0;
	int vertex_count = 0;

	static __m128 load(const float *p_row, int p_at) { return _mm_load_ps(p_row + p_at); }

	static int lanes_below(int p_count) {
		return p_count >= LANES ? (1 << LANES) - 1 : (1 << p_count) - 1;
	}

	template <class Screen>
	static bool directions(__m128 p_x, __m128 p_y, __m128 p_z, int p_lanes, Screen &p_screen) {
		static const float least = least_long_square();
		__m128 squared = _mm_add_ps(_mm_add_ps(_mm_mul_ps(p_x, p_x), _mm_mul_ps(p_y, p_y)), _mm_mul_ps(p_z, p_z));
		int lanes = p_lanes & _mm_movemask_ps(_mm_cmpge_ps(squared, _mm_set1_ps(least)));
		return !lanes || p_screen(p_x, p_y, p_z, lanes);
	}

public:
	// A float square compared in double with 0.0001 is the float compared
	// with the least float not below 0.0001.
	static float least_long_square() {
		float f = (float)0.0001;
		return (double)f >= 0.0001 ? f : std::nextafter(f, 1.0f);
	}

	static void cross4(__m128 p_ax, __m128 p_ay, __m128 p_az, __m128 p_bx, __m128 p_by, __m128 p_bz, __m128 &r_x, __m128 &r_y, __m128 &r_z) {
		r_x = _mm_sub_ps(_mm_mul_ps(p_ay, p_bz), _mm_mul_ps(p_az, p_by));
		r_y = _mm_sub_ps(_mm_mul_ps(p_az, p_bx), _mm_mul_ps(p_ax, p_bz));
		r_z = _mm_sub_ps(_mm_mul_ps(p_ax, p_by), _mm_mul_ps(p_ay, p_bx));
	}

	// Only for a placed hull with vertices and at most EDGE_ROOM edges.
	HullAxisLanes(const ConvexPolygonVolume &p_hull, const PlacedHull &p_placed) :
			placed(p_placed), vertex_count(p_placed.placed_count()) {
		const ConvexPolygonVolume::Edge *list = p_hull.get_edge_array();
		edge_count = p_hull.get_edge_count() < EDGE_ROOM ? p_hull.get_edge_count() : EDGE_ROOM;
		const float *xs = placed.row(0), *ys = placed.row(1), *zs = placed.row(2);
		for (int i = 0; i < edge_count; i++) {
			Vector3 a, b;
			int ia = list ? list[i].indices[0] : p_hull.get_edge_v1(i);
			int ib = list ? list[i].indices[1] : p_hull.get_edge_v2(i);
			if (ia >= 0 && ia < vertex_count && ib >= 0 && ib < vertex_count) {
				a = Vector3(xs[ia], ys[ia], zs[ia]);
				b = Vector3(xs[ib], ys[ib], zs[ib]);
			} else {
				a = placed.vertex(ia);
				b = placed.vertex(ib);
			}
			Vector3 e = b - a;
			edge_x[i] = e.x;
			edge_y[i] = e.y;
			edge_z[i] = e.z;
			end_x[i] = b.x;
			end_y[i] = b.y;
			end_z[i] = b.z;
		}
		// The last four of each row are numbers, whatever lanes are read.
		for (int i = edge_count; i < ((edge_count + LANES - 1) & ~(LANES - 1)); i++) {
			edge_x[i] = edge_y[i] = edge_z[i] = end_x[i] = end_y[i] = end_z[i] = 0;
		}
	}

	// For each edge, (e x p_v) x e: at right angles to the edge, in the plane of it and p_v.
	template <class Screen>
	bool edge_plane_axes(const Vector3 &p_v, Screen &p_screen) const {
		const __m128 vx = _mm_set1_ps(p_v.x), vy = _mm_set1_ps(p_v.y), vz = _mm_set1_ps(p_v.z);
		for (int i = 0; i < edge_count; i += LANES) {
			__m128 ex = load(edge_x, i), ey = load(edge_y, i), ez = load(edge_z, i);
			__m128 tx, ty, tz, x, y, z;
			cross4(ex, ey, ez, vx, vy, vz, tx, ty, tz);
			cross4(tx, ty, tz, ex, ey, ez, x, y, z);
			if (!directions(x, y, z, lanes_below(edge_count - i), p_screen)) {
				return false;
			}
		}
		return true;
	}

	// For each edge, (e x (b - c)) x e: from the edge's line towards c.
	template <class Screen>
	bool edge_perpendiculars(const Vector3 &p_c, Screen &p_screen) const {
		const __m128 cx = _mm_set1_ps(p_c.x), cy = _mm_set1_ps(p_c.y), cz = _mm_set1_ps(p_c.z);
		for (int i = 0; i < edge_count; i += LANES) {
			__m128 ex = load(edge_x, i), ey = load(edge_y, i), ez = load(edge_z, i);
			__m128 tx, ty, tz, x, y, z;
			cross4(ex, ey, ez, _mm_sub_ps(load(end_x, i), cx), _mm_sub_ps(load(end_y, i), cy), _mm_sub_ps(load(end_z, i), cz), tx, ty, tz);
			cross4(tx, ty, tz, ex, ey, ez, x, y, z);
			if (!directions(x, y, z, lanes_below(edge_count - i), p_screen)) {
				return false;
			}
		}
		return true;
	}

	// For each vertex, c - v.
	template <class Screen>
	bool vertex_directions(const Vector3 &p_c, Screen &p_screen) const {
		const __m128 cx = _mm_set1_ps(p_c.x), cy = _mm_set1_ps(p_c.y), cz = _mm_set1_ps(p_c.z);
		for (int i = 0; i < vertex_count; i += LANES) {
			__m128 x = _mm_sub_ps(cx, load(placed.row(0), i));
			__m128 y = _mm_sub_ps(cy, load(placed.row(1), i));
			__m128 z = _mm_sub_ps(cz, load(placed.row(2), i));
			if (!directions(x, y, z, lanes_below(vertex_count - i), p_screen)) {
				return false;
			}
		}
		return true;
	}

	// For each edge, e x p_v.
	template <class Screen>
	bool edge_crosses(const Vector3 &p_v, Screen &p_screen) const {
		const __m128 vx = _mm_set1_ps(p_v.x), vy = _mm_set1_ps(p_v.y), vz = _mm_set1_ps(p_v.z);
		for (int i = 0; i < edge_count; i += LANES) {
			__m128 x, y, z;
			cross4(load(edge_x, i), load(edge_y, i), load(edge_z, i), vx, vy, vz, x, y, z);
			if (!directions(x, y, z, lanes_below(edge_count - i), p_screen)) {
				return false;
			}
		}
		return true;
	}

	// For each vertex, (p_v x (c - v)) x p_v: from the line through the vertex along p_v towards c.
	template <class Screen>
	bool vertex_line_perpendiculars(const Vector3 &p_c, const Vector3 &p_v, Screen &p_screen) const {
		const __m128 vx = _mm_set1_ps(p_v.x), vy = _mm_set1_ps(p_v.y), vz = _mm_set1_ps(p_v.z);
		const __m128 cx = _mm_set1_ps(p_c.x), cy = _mm_set1_ps(p_c.y), cz = _mm_set1_ps(p_c.z);
		for (int i = 0; i < vertex_count; i += LANES) {
			__m128 tx, ty, tz, x, y, z;
			cross4(vx, vy, vz, _mm_sub_ps(cx, load(placed.row(0), i)), _mm_sub_ps(cy, load(placed.row(1), i)), _mm_sub_ps(cz, load(placed.row(2), i)), tx, ty, tz);
			cross4(tx, ty, tz, vx, vy, vz, x, y, z);
			if (!directions(x, y, z, lanes_below(vertex_count - i), p_screen)) {
				return false;
			}
		}
		return true;
	}
};

#endif

#endif
