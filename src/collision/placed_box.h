// PlacedBox: a box-shaped hull's centre and half axes placed once, for a cheap bound on its range along many axes.
#ifndef PLACED_BOX_H
#define PLACED_BOX_H

#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "collision/convex_polygon_volume.h"

// A separating-axis test spends most of a touching pair on axes that can
// neither separate nor win. Where the hull is a box (eight vertices on the
// corners of their own bounding box) under a rigid placement, its range along
// an axis a is a . centre -/+ (|a . X| + |a . Y| + |a . Z|) with the half axes
// X, Y, Z, to within the rounding of the full projection; a test that knows
// how far its own figures may stray from the full ones (the slack) can leave
// out the axes whose bound clears both outcomes by more than that.
class PlacedBox {
	float centre[3] = { 0, 0, 0 };
	float half_axes[3][3] = {}; // [axis][coordinate]
	bool valid = false;
	float magnitude = 0;

public:
	// True when every column of the rotation part is a unit vector at right
	// angles to the others, to within 1e-5: a rigid placement.
	static bool is_rigid(const Matrix4 &p_transform) {
		const float *m = p_transform.elements;
		float xx = m[0] * m[0] + m[1] * m[1] + m[2] * m[2];
		float yy = m[4] * m[4] + m[5] * m[5] + m[6] * m[6];
		float zz = m[8] * m[8] + m[9] * m[9] + m[10] * m[10];
		float xy = m[0] * m[4] + m[1] * m[5] + m[2] * m[6];
		float xz = m[0] * m[8] + m[1] * m[9] + m[2] * m[10];
		float yz = m[4] * m[8] + m[5] * m[9] + m[6] * m[10];
		const float t = 1e-5f;
		return std::fabs(xx - 1) <= t && std::fabs(yy - 1) <= t && std::fabs(zz - 1) <= t && std::fabs(xy) <= t && std::fabs(xz) <= t && std::fabs(yz) <= t;
	}

	// Largest absolute coordinate of a point; infinite for one that is not a number.
	static float reach(float p_x, float p_y, float p_z) {
		float r = std::fabs(p_x);
		r = std::fabs(p_y) > r ? std::fabs(p_y) : r;
		r = std::fabs(p_z) > r ? std::fabs(p_z) : r;
		return std::isfinite(p_x + p_y + p_z) ? r : INFINITY;
	}

	PlacedBox(const ConvexPolygonVolume &p_hull, const Matrix4 &p_transform) {
		const ConvexPolygonVolume::BoxShape *shape = p_hull.get_box_shape();
		if (!shape || !is_rigid(p_transform)) {
			return;
		}
		const float *m = p_transform.elements;
		const float mid[3] = { shape->centre.x, shape->centre.y, shape->centre.z };
		const float ext[3] = { shape->half.x, shape->half.y, shape->half.z };
		for (int k = 0; k < 3; k++) {
			centre[k] = m[12 + k] + m[k] * mid[0] + m[4 + k] * mid[1] + m[8 + k] * mid[2];
			for (int a = 0; a < 3; a++) {
				half_axes[a][k] = m[4 * a + k] * ext[a];
			}
		}
		// A rigid placement's columns have no coordinate above 1 + 1e-5.
		float spread = (std::fabs(mid[0]) + ext[0] + std::fabs(mid[1]) + ext[1] + std::fabs(mid[2]) + ext[2]) * 1.0001f;
		magnitude = reach(m[12], m[13], m[14]) + spread;
		valid = std::isfinite(magnitude) && std::isfinite(centre[0] + centre[1] + centre[2]);
	}

	bool is_valid() const { return valid; }
	// The largest coordinate any vertex's placement works with: the scale of its rounding.
	float get_magnitude() const { return magnitude; }

#ifdef __SSE2__
	const float *get_centre() const { return centre; }

	// For four axes a lane each (not normalised): the half width
	// |a . X| + |a . Y| + |a . Z|.
	__m128 half_width4(__m128 p_x, __m128 p_y, __m128 p_z) const {
		const __m128 no_sign = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
		return _mm_add_ps(_mm_add_ps(_mm_and_ps(dot(p_x, p_y, p_z, half_axes[0]), no_sign), _mm_and_ps(dot(p_x, p_y, p_z, half_axes[1]), no_sign)),
				_mm_and_ps(dot(p_x, p_y, p_z, half_axes[2]), no_sign));
	}

	// Of four axes, with the other range's centre p_gap beyond the box's and
	// the two half widths together p_reach: the lanes (of p_lanes) where
	// test_projection surely separates (r_apart), and those where it surely
	// neither separates nor gives a depth below the best so far (r_deep),
	// both to within p_slack. The best so far is at most the full tests'
	// p_best, and at most r_least + p_slack, where r_least is the least
	// bounded depth of the axes screened before; it takes in these lanes' on
	// the way out.
	static void screen4(__m128 p_gap, __m128 p_reach, float p_slack, float p_best, int p_lanes, float &r_least, int &r_apart, int &r_deep) {
		// test_projection's two ends: the other's low end past the box's high
		// one, and its high end past the box's low one.
		__m128 low = _mm_sub_ps(p_gap, p_reach);
		__m128 high = _mm_add_ps(p_gap, p_reach);
		__m128 slack = _mm_set1_ps(p_slack);
		r_apart = _mm_movemask_ps(_mm_or_ps(_mm_cmpgt_ps(low, slack), _mm_cmplt_ps(high, _mm_sub_ps(_mm_setzero_ps(), slack)))) & p_lanes;
		__m128 depth = _mm_min_ps(_mm_sub_ps(_mm_setzero_ps(), low), high);
		float best = r_least + p_slack < p_best ? r_least + p_slack : p_best;
		r_deep = _mm_movemask_ps(_mm_cmpgt_ps(depth, _mm_set1_ps(best + p_slack))) & p_lanes;
		// The least depth of the lanes in use that are numbers.
		const __m128i bits = _mm_setr_epi32(1, 2, 4, 8);
		__m128 used = _mm_and_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(p_lanes), bits), bits)), _mm_cmpord_ps(depth, depth));
		__m128 least = _mm_or_ps(_mm_and_ps(used, depth), _mm_andnot_ps(used, _mm_set1_ps(INFINITY)));
		least = _mm_min_ps(least, _mm_movehl_ps(least, least));
		least = _mm_min_ss(least, _mm_shuffle_ps(least, least, 1));
		float group = _mm_cvtss_f32(least);
		r_least = group < r_least ? group : r_least;
	}

	// screen4's verdict acted on: false when a lane surely separates; each
	// lane it cannot leave out goes to p_enqueue(axis, raw) in lane order
	// (raw: a bit of p_raw_lanes, a direction still to be normalised), and a
	// false from it ends the test.
	template <class Enqueue>
	static bool keep_lanes(__m128 p_x, __m128 p_y, __m128 p_z, __m128 p_gap, __m128 p_reach, float p_slack, float p_best, int p_lanes,
			int p_raw_lanes, float &r_least, Enqueue &&p_enqueue) {
		int apart = 0, deep = 0;
		screen4(p_gap, p_reach, p_slack, p_best, p_lanes, r_least, apart, deep);
		if (apart) {
			return false;
		}
		int kept = p_lanes & ~deep;
		if (!kept) {
			return true;
		}
		alignas(16) float xs[4], ys[4], zs[4];
		_mm_store_ps(xs, p_x);
		_mm_store_ps(ys, p_y);
		_mm_store_ps(zs, p_z);
		for (int k = 0; k < 4; k++) {
			if ((kept & (1 << k)) && !p_enqueue(Vector3(xs[k], ys[k], zs[k]), (p_raw_lanes & (1 << k)) != 0)) {
				return false;
			}
		}
		return true;
	}

	// One over each lane's length, to within a millionth: the hardware
	// estimate refined once, far inside any slack.
	static __m128 inverse_lengths(__m128 p_x, __m128 p_y, __m128 p_z) {
		__m128 squared = _mm_add_ps(_mm_add_ps(_mm_mul_ps(p_x, p_x), _mm_mul_ps(p_y, p_y)), _mm_mul_ps(p_z, p_z));
		__m128 guess = _mm_rsqrt_ps(squared);
		return _mm_mul_ps(guess, _mm_sub_ps(_mm_set1_ps(1.5f), _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.5f), squared), _mm_mul_ps(guess, guess))));
	}

	static __m128 dot(__m128 p_x, __m128 p_y, __m128 p_z, const float *p_v) {
		return _mm_add_ps(_mm_add_ps(_mm_mul_ps(p_x, _mm_set1_ps(p_v[0])), _mm_mul_ps(p_y, _mm_set1_ps(p_v[1]))), _mm_mul_ps(p_z, _mm_set1_ps(p_v[2])));
	}
#endif
};

#endif
