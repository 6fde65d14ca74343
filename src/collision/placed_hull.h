// PlacedHull: a convex polyhedron's vertices placed once for the many axis projections of one separating-axis test.
#ifndef PLACED_HULL_H
#define PLACED_HULL_H

#include <typeinfo>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "collision/axis_normalize.h"
#include "collision/convex_polygon_volume.h"

// A hull's vertices placed once per call for the projections on every axis,
// with the same arithmetic as project_range. A subclass (a hook class, whose
// project_range a script may answer) and a hull of more vertices than the
// room are asked through project_range instead.
class PlacedHull {
	enum {
		ROOM = 64
	};
	const ConvexPolygonVolume &hull;
	const Matrix4 &transform;
	// One array per coordinate, so a projection runs down three rows four
	// vertices at a time; the rows are filled up to a multiple of four with
	// copies of the first vertex, which change neither end of a range.
	alignas(16) float xs[ROOM];
	alignas(16) float ys[ROOM];
	alignas(16) float zs[ROOM];
	int count = -1; // -1: ask the hull
	int padded = 0;

#ifdef __SSE2__
	// Row p_row of the placed points: m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r].
	static __m128 place_row(const float *p_m, int p_row, __m128 p_x, __m128 p_y, __m128 p_z) {
		__m128 sum = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(p_m[p_row]), p_x), _mm_mul_ps(_mm_set1_ps(p_m[4 + p_row]), p_y));
		return _mm_add_ps(_mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(p_m[8 + p_row]), p_z)), _mm_set1_ps(p_m[12 + p_row]));
	}
#endif

public:
	PlacedHull(const ConvexPolygonVolume &p_hull, const Matrix4 &p_transform) :
			hull(p_hull), transform(p_transform) {
		if (typeid(p_hull) != typeid(ConvexPolygonVolume) || p_hull.get_vertex_count() > ROOM) {
			return;
		}
		const Vector3 *vertices = p_hull.get_vertex_array();
		count = vertices ? p_hull.get_vertex_count() : 0;
		int i = 0;
#ifdef __SSE2__
		// Four vertices at a time, with Matrix4::transform's sums in its order.
		const float *m = p_transform.elements;
		for (; i + 4 <= count; i += 4) {
			const Vector3 *v = vertices + i;
			__m128 x = _mm_setr_ps(v[0].x, v[1].x, v[2].x, v[3].x);
			__m128 y = _mm_setr_ps(v[0].y, v[1].y, v[2].y, v[3].y);
			__m128 z = _mm_setr_ps(v[0].z, v[1].z, v[2].z, v[3].z);
			_mm_store_ps(xs + i, place_row(m, 0, x, y, z));
			_mm_store_ps(ys + i, place_row(m, 1, x, y, z));
			_mm_store_ps(zs + i, place_row(m, 2, x, y, z));
		}
#endif
		for (; i < count; i++) {
			Vector3 p;
			p_transform.transform_copy(vertices[i], p);
			xs[i] = p.x;
			ys[i] = p.y;
			zs[i] = p.z;
		}
		padded = (count + 3) & ~3;
		for (int i = count; count > 0 && i < padded; i++) {
			xs[i] = xs[0];
			ys[i] = ys[0];
			zs[i] = zs[0];
		}
	}

	// True when the hull's own vertices are read, so that every projection
	// is a plain function of the axis.
	bool is_placed() const { return count >= 0; }

#ifdef __SSE2__
	// The ranges on four axes at once, one axis a lane, the vertices in their
	// order as range walks them: the same ends, bit for bit. Only for a
	// placed hull with vertices.
	void ranges4(__m128 p_x, __m128 p_y, __m128 p_z, float *r_min, float *r_max) const {
		__m128 low = _mm_add_ps(_mm_add_ps(_mm_mul_ps(p_x, _mm_set1_ps(xs[0])), _mm_mul_ps(p_y, _mm_set1_ps(ys[0]))), _mm_mul_ps(p_z, _mm_set1_ps(zs[0])));
		__m128 high = low;
		for (int i = 1; i < count; i++) {
			__m128 d = _mm_add_ps(_mm_add_ps(_mm_mul_ps(p_x, _mm_set1_ps(xs[i])), _mm_mul_ps(p_y, _mm_set1_ps(ys[i]))), _mm_mul_ps(p_z, _mm_set1_ps(zs[i])));
			low = _mm_min_ps(d, low);
			high = _mm_max_ps(d, high);
		}
		_mm_storeu_ps(r_min, low);
		_mm_storeu_ps(r_max, high);
	}
#endif

	int placed_count() const { return count; }
	// One coordinate of every placed vertex (0: x, 1: y, 2: z), padded to a
	// multiple of four with the first vertex; only for a placed hull.
	const float *row(int p_coordinate) const { return p_coordinate == 0 ? xs : p_coordinate == 1 ? ys : zs; }

	// Vertex p_which placed, as the transform places it.
	Vector3 vertex(int p_which) const {
		if (count >= 0 && p_which >= 0 && p_which < count) {
			return Vector3(xs[p_which], ys[p_which], zs[p_which]);
		}
		Vector3 v = hull.get_vertex(p_which);
		return transform.transform(v);
	}

	// The ends are those of project_range: each product and sum rounded to
	// float in the same order, and a vertex that is not a number never
	// replaces an end that the first vertex started (both ends stay not a
	// number when the first one is). Of equal ends only the sign of a zero
	// may differ, which no test on the range can see.
	void range(const Vector3 &p_axis, float &r_min, float &r_max) const {
		if (count < 0) {
			hull.project_range(p_axis, transform, r_min, r_max);
			return;
		}
		if (count == 0) {
			return;
		}
#ifdef __SSE2__
		const __m128 ax = _mm_set1_ps(p_axis.x);
		const __m128 ay = _mm_set1_ps(p_axis.y);
		const __m128 az = _mm_set1_ps(p_axis.z);
		float first = p_axis.x * xs[0] + p_axis.y * ys[0] + p_axis.z * zs[0];
		__m128 low = _mm_set1_ps(first);
		__m128 high = low;
		for (int i = 0; i < padded; i += 4) {
			__m128 d = _mm_add_ps(_mm_add_ps(_mm_mul_ps(ax, _mm_load_ps(xs + i)), _mm_mul_ps(ay, _mm_load_ps(ys + i))),
					_mm_mul_ps(az, _mm_load_ps(zs + i)));
			// (d < low ? d : low) and (d > high ? d : high), lane by lane.
			low = _mm_min_ps(d, low);
			high = _mm_max_ps(d, high);
		}
		// Lanes folded pairwise: every lane started from the first vertex, so
		// either all are not a number or none is, and the fold finds the same
		// ends as a walk in order.
		low = _mm_min_ps(low, _mm_movehl_ps(low, low));
		high = _mm_max_ps(high, _mm_movehl_ps(high, high));
		low = _mm_min_ss(low, _mm_shuffle_ps(low, low, 1));
		high = _mm_max_ss(high, _mm_shuffle_ps(high, high, 1));
		r_min = _mm_cvtss_f32(low);
		r_max = _mm_cvtss_f32(high);
#else
		float low = p_axis.x * xs[0] + p_axis.y * ys[0] + p_axis.z * zs[0];
		float high = low;
		for (int i = 1; i < count; i++) {
			float d = p_axis.x * xs[i] + p_axis.y * ys[i] + p_axis.z * zs[i];
			low = d < low ? d : low;
			high = d > high ? d : high;
		}
		r_min = low;
		r_max = high;
#endif
	}
};

#ifdef __SSE2__
// Vector3::normalize in four lanes: the float square root is the double one
// rounded, and a zero vector stays as it is. Answers x, with y and z beside.
inline __m128 normalized_lanes(__m128 p_x, __m128 p_y, __m128 p_z, __m128 &r_y, __m128 &r_z) {
	__m128 squared = _mm_add_ps(_mm_add_ps(_mm_mul_ps(p_x, p_x), _mm_mul_ps(p_y, p_y)), _mm_mul_ps(p_z, p_z));
	__m128 len = _mm_sqrt_ps(squared);
	__m128 zero = _mm_cmpeq_ps(len, _mm_setzero_ps());
	__m128 inv = _mm_div_ps(_mm_set1_ps(1.0f), len);
	r_y = _mm_or_ps(_mm_and_ps(zero, p_y), _mm_andnot_ps(zero, _mm_mul_ps(p_y, inv)));
	r_z = _mm_or_ps(_mm_and_ps(zero, p_z), _mm_andnot_ps(zero, _mm_mul_ps(p_z, inv)));
	return _mm_or_ps(_mm_and_ps(zero, p_x), _mm_andnot_ps(zero, _mm_mul_ps(p_x, inv)));
}

// Up to four axes waiting to be worked on together, in their order; one marked
// raw is a direction still to be normalised.
struct AxisQueue {
	Vector3 axes[4];
	bool raw[4];
	int count = 0;

	// Adds an axis; false when the queue is then full and must be worked off.
	bool push(const Vector3 &p_axis, bool p_raw) {
		raw[count] = p_raw;
		axes[count++] = p_axis;
		return count < 4;
	}
	// Empties the queue, whose axes stay readable; how many it held.
	int take() {
		int held = count;
		count = 0;
		return held;
	}
	// The first p_count axes, each normalised where raw, to p_test(axis) in
	// order; false at the first it refuses.
	template <class Test>
	bool test_each(int p_count, Test &&p_test) const {
		for (int k = 0; k < p_count; k++) {
			Vector3 a = axes[k];
			if (raw[k]) {
				normalize_axis(a);
			}
			if (!p_test(a)) {
				return false;
			}
		}
		return true;
	}
	// The raw marks of the first p_count axes in four lanes, the lanes past
	// them marked as the first (as load_axis_lanes fills them).
	__m128 raw_lanes(int p_count) const {
		alignas(16) uint32_t bits[4];
		for (int k = 0; k < 4; k++) {
			bits[k] = raw[k < p_count ? k : 0] ? 0xffffffffu : 0u;
		}
		return _mm_load_ps((const float *)bits);
	}
};

// The queued axes in four lanes; a queue shorter than four repeats its first
// axis in the lanes it leaves empty.
inline void load_axis_lanes(const Vector3 *p_queue, int p_count, __m128 &r_x, __m128 &r_y, __m128 &r_z) {
	alignas(16) float xs[4], ys[4], zs[4];
	for (int k = 0; k < 4; k++) {
		const Vector3 &a = p_queue[k < p_count ? k : 0];
		xs[k] = a.x;
		ys[k] = a.y;
		zs[k] = a.z;
	}
	r_x = _mm_load_ps(xs);
	r_y = _mm_load_ps(ys);
	r_z = _mm_load_ps(zs);
}

// The lanes whose mask is set become their axis normalised; the others stay.
inline void normalize_masked_lanes(__m128 p_mask, __m128 &r_x, __m128 &r_y, __m128 &r_z) {
	__m128 ny, nz;
	__m128 nx = normalized_lanes(r_x, r_y, r_z, ny, nz);
	r_x = _mm_or_ps(_mm_and_ps(p_mask, nx), _mm_andnot_ps(p_mask, r_x));
	r_y = _mm_or_ps(_mm_and_ps(p_mask, ny), _mm_andnot_ps(p_mask, r_y));
	r_z = _mm_or_ps(_mm_and_ps(p_mask, nz), _mm_andnot_ps(p_mask, r_z));
}
#endif

#endif
