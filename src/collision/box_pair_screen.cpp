// BoxPairScreen: the axes of two boxes made as the full test makes them, bounded four at a time, and the few the bounds cannot decide projected in full.
#include "collision/box_pair_screen.h"

#ifdef __SSE2__
#include <emmintrin.h>

#include <cmath>
#include <typeinfo>

#include "collision/hull_axis_lanes.h"
#include "collision/placed_box.h"
#include "collision/placed_hull.h"
#include "collision/separator_checks.h"

namespace {

const int LANES = 4;
const int ALL_LANES = (1 << LANES) - 1;

// A placed box: its centre and half axes (the transform's axis columns times
// the half sizes), and the largest coordinate its placement works with.
struct BoxBounds {
	float centre[3];
	float half_axes[3][3]; // [axis][coordinate]
	float magnitude = 0;
	bool valid = false;

	BoxBounds(const ConvexPolygonVolume::BoxShape &p_shape, const Matrix4 &p_transform) {
		if (!PlacedBox::is_rigid(p_transform)) {
			return;
		}
		const float *m = p_transform.elements;
		const Vector3 &mid = p_shape.centre;
		const Vector3 &ext = p_shape.half;
		for (int k = 0; k < 3; k++) {
			centre[k] = m[12 + k] + m[k] * mid.x + m[4 + k] * mid.y + m[8 + k] * mid.z;
			half_axes[0][k] = m[k] * ext.x;
			half_axes[1][k] = m[4 + k] * ext.y;
			half_axes[2][k] = m[8 + k] * ext.z;
		}
		// A rigid placement's columns have no coordinate above 1 + 1e-5.
		float spread = (std::fabs(mid.x) + ext.x + std::fabs(mid.y) + ext.y + std::fabs(mid.z) + ext.z) * 1.0001f;
		magnitude = PlacedBox::reach(m[12], m[13], m[14]) + spread;
		valid = std::isfinite(magnitude) && std::isfinite(centre[0] + centre[1] + centre[2]);
	}

	// |a . X| + |a . Y| + |a . Z| for four axes, a lane each.
	__m128 half_width4(__m128 p_x, __m128 p_y, __m128 p_z) const {
		const __m128 no_sign = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
		return _mm_add_ps(_mm_add_ps(_mm_and_ps(PlacedBox::dot(p_x, p_y, p_z, half_axes[0]), no_sign), _mm_and_ps(PlacedBox::dot(p_x, p_y, p_z, half_axes[1]), no_sign)),
				_mm_and_ps(PlacedBox::dot(p_x, p_y, p_z, half_axes[2]), no_sign));
	}
};

// The axes of one test in the full test's order, four lanes a row, each row
// bounded as it is made. A row's lanes in use are marked; the others (the
// rest of the last face row, parallel edge pairs, the rest of a row of B's
// edges) hold copies of a lane in use and count for nothing.
class AxisRows {
public:
	enum {
		ROWS = 32
	};
	alignas(16) float xs[ROWS * LANES];
	alignas(16) float ys[ROWS * LANES];
	alignas(16) float zs[ROWS * LANES];
	alignas(16) float depth[ROWS * LANES]; // the bounded least depth
	alignas(16) float turn[ROWS * LANES]; // high + low: positive when the axis is taken turned round
	int lanes[ROWS];
	bool raw[ROWS]; // the row's axes are directions still to be normalised
	int close[ROWS]; // lanes whose ranges come within the slack of parting
	int count = 0;

private:
	const BoxBounds &A;
	const BoxBounds &B;
	float between[3];
	__m128 slack;
	__m128 least = _mm_set1_ps(INFINITY);

public:
	enum Verdict {
		OVERLAP,
		APART, // a row surely separates
		UNBOUNDED, // a bound that is not a number, or more rows than the room
	};

	AxisRows(const BoxBounds &p_A, const BoxBounds &p_B, float p_slack) :
			A(p_A), B(p_B), slack(_mm_set1_ps(p_slack)) {
		for (int k = 0; k < 3; k++) {
			between[k] = p_B.centre[k] - p_A.centre[k];
		}
	}

	// An axis as the full test takes it: a raw direction normalised with its bits.
	Vector3 get(int p_lane) const {
		Vector3 axis(xs[p_lane], ys[p_lane], zs[p_lane]);
		if (raw[p_lane / LANES]) {
			normalize_axis(axis);
		}
		return axis;
	}

	// The least bounded depth of every lane in use.
	float least_depth() const {
		__m128 m = _mm_min_ps(least, _mm_movehl_ps(least, least));
		return _mm_cvtss_f32(_mm_min_ss(m, _mm_shuffle_ps(m, m, 1)));
	}

	// Stores and bounds one row: B's range less A's, low end and high end, as
	// the full test forms them. A raw row is bounded along its directions
	// scaled to unit length to within a millionth, far inside the slack.
	__attribute__((always_inline)) Verdict add(__m128 p_x, __m128 p_y, __m128 p_z, int p_lanes, bool p_raw) {
		if (count == ROWS) {
			return UNBOUNDED;
		}
		if (!p_lanes) {
			return OVERLAP;
		}
		int at = count * LANES;
		_mm_store_ps(xs + at, p_x);
		_mm_store_ps(ys + at, p_y);
		_mm_store_ps(zs + at, p_z);
		__m128 gap = PlacedBox::dot(p_x, p_y, p_z, between);
		__m128 reach = _mm_add_ps(A.half_width4(p_x, p_y, p_z), B.half_width4(p_x, p_y, p_z));
		if (p_raw) {
			__m128 inverse = PlacedBox::inverse_lengths(p_x, p_y, p_z);
			gap = _mm_mul_ps(gap, inverse);
			reach = _mm_mul_ps(reach, inverse);
		}
		__m128 low = _mm_sub_ps(gap, reach);
		__m128 high = _mm_add_ps(gap, reach);
		if (~_mm_movemask_ps(_mm_cmpord_ps(low, high)) & p_lanes) {
			return UNBOUNDED;
		}
		__m128 no_slack = _mm_sub_ps(_mm_setzero_ps(), slack);
		if (_mm_movemask_ps(_mm_or_ps(_mm_cmpgt_ps(low, slack), _mm_cmplt_ps(high, no_slack))) & p_lanes) {
			return APART;
		}
		__m128 d = _mm_min_ps(_mm_sub_ps(_mm_setzero_ps(), low), high);
		_mm_store_ps(depth + at, d);
		_mm_store_ps(turn + at, _mm_add_ps(high, low));
		const __m128i bits = _mm_setr_epi32(1, 2, 4, 8);
		__m128 used = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(p_lanes), bits), bits));
		least = _mm_min_ps(least, _mm_or_ps(_mm_and_ps(used, d), _mm_andnot_ps(used, _mm_set1_ps(INFINITY))));
		close[count] = _mm_movemask_ps(_mm_or_ps(_mm_cmpge_ps(low, no_slack), _mm_cmple_ps(high, slack))) & p_lanes;
		raw[count] = p_raw;
		lanes[count++] = p_lanes;
		return OVERLAP;
	}

	// The lanes of a row that may hold the least full depth (within p_reach
	// of the least bounded one) or may separate.
	int candidates(int p_row, float p_reach) const {
		__m128 d = _mm_load_ps(depth + p_row * LANES);
		return (_mm_movemask_ps(_mm_cmple_ps(d, _mm_set1_ps(p_reach))) | close[p_row]) & lanes[p_row];
	}
	// The lanes of a row whose sign the bounds leave open.
	int unsigned_lanes(int p_row, float p_margin) const {
		const __m128 no_sign = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
		__m128 t = _mm_and_ps(_mm_load_ps(turn + p_row * LANES), no_sign);
		return _mm_movemask_ps(_mm_cmpngt_ps(t, _mm_set1_ps(p_margin))) & lanes[p_row];
	}
};

// Directions (a normal or edge a lane, the rest copies of the first) rotated
// by the transform's axis columns, neither translated nor normalised, with
// Matrix4::transform_no_translation's sums in its order.
void rotate4(const Matrix4 &p_transform, __m128 &r_x, __m128 &r_y, __m128 &r_z) {
	const float *m = p_transform.elements;
	__m128 x = r_x, y = r_y, z = r_z;
	r_x = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(m[0]), x), _mm_mul_ps(_mm_set1_ps(m[4]), y)), _mm_mul_ps(_mm_set1_ps(m[8]), z));
	r_y = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(m[1]), x), _mm_mul_ps(_mm_set1_ps(m[5]), y)), _mm_mul_ps(_mm_set1_ps(m[9]), z));
	r_z = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(m[2]), x), _mm_mul_ps(_mm_set1_ps(m[6]), y)), _mm_mul_ps(_mm_set1_ps(m[10]), z));
}

// One row of a hull's kept directions, rotated.
__attribute__((always_inline)) inline void load_rotated(const ConvexPolygonVolume::KeptDirections &p_kept, int p_row, const Matrix4 &p_transform, __m128 &r_x, __m128 &r_y, __m128 &r_z) {
	r_x = _mm_load_ps(p_kept.x + p_row * LANES);
	r_y = _mm_load_ps(p_kept.y + p_row * LANES);
	r_z = _mm_load_ps(p_kept.z + p_row * LANES);
	rotate4(p_transform, r_x, r_y, r_z);
}

int lanes_of_row(int p_count, int p_row) {
	int left = p_count - p_row * LANES;
	return left >= LANES ? ALL_LANES : (1 << left) - 1;
}

// The face axes, in rows: the faces that do not repeat an earlier direction,
// A's rotated, then B's rotated and turned round (as the full test makes them).
AxisRows::Verdict face_rows(const ConvexPolygonVolume::KeptDirections &p_A, const Matrix4 &p_transform_A, const ConvexPolygonVolume::KeptDirections &p_B,
		const Matrix4 &p_transform_B, AxisRows &r_rows) {
	const __m128 sign = _mm_castsi128_ps(_mm_set1_epi32((int)0x80000000u));
	for (int hull = 0; hull < 2; hull++) {
		const ConvexPolygonVolume::KeptDirections &kept = hull ? p_B : p_A;
		for (int row = 0; row * LANES < kept.count; row++) {
			__m128 x, y, z;
			load_rotated(kept, row, hull ? p_transform_B : p_transform_A, x, y, z);
			if (hull) {
				x = _mm_xor_ps(x, sign);
				y = _mm_xor_ps(y, sign);
				z = _mm_xor_ps(z, sign);
			}
			AxisRows::Verdict v = r_rows.add(x, y, z, lanes_of_row(kept.count, row), false);
			if (v != AxisRows::OVERLAP) {
				return v;
			}
		}
	}
	return AxisRows::OVERLAP;
}

// The edge-pair axes, in rows: each kept edge of A against B's kept edges,
// four at a time, crossed with the full test's bits and kept raw, to be
// normalised as the full test normalises them where one is taken; a pair too
// near parallel is a lane out of use, as the full test leaves it out.
AxisRows::Verdict edge_rows(const ConvexPolygonVolume::KeptDirections &p_A, const Matrix4 &p_transform_A, const ConvexPolygonVolume::KeptDirections &p_B,
		const Matrix4 &p_transform_B, AxisRows &r_rows) {
	const int ROWS = ConvexPolygonVolume::KeptDirections::ROOM / LANES;
	__m128 bx[ROWS], by[ROWS], bz[ROWS];
	int rows_B = 0;
	for (; rows_B * LANES < p_B.count; rows_B++) {
		load_rotated(p_B, rows_B, p_transform_B, bx[rows_B], by[rows_B], bz[rows_B]);
	}
	static const float least = HullAxisLanes::least_long_square();
	const __m128 long_enough = _mm_set1_ps(least);
	for (int row_A = 0; row_A * LANES < p_A.count; row_A++) {
		alignas(16) float ax[LANES], ay[LANES], az[LANES];
		__m128 x, y, z;
		load_rotated(p_A, row_A, p_transform_A, x, y, z);
		_mm_store_ps(ax, x);
		_mm_store_ps(ay, y);
		_mm_store_ps(az, z);
		for (int k = 0; k < LANES && row_A * LANES + k < p_A.count; k++) {
			const __m128 ex = _mm_set1_ps(ax[k]), ey = _mm_set1_ps(ay[k]), ez = _mm_set1_ps(az[k]);
			for (int r = 0; r < rows_B; r++) {
				HullAxisLanes::cross4(ex, ey, ez, bx[r], by[r], bz[r], x, y, z);
				__m128 squared = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z));
				int lanes = lanes_of_row(p_B.count, r) & _mm_movemask_ps(_mm_cmpge_ps(squared, long_enough));
				AxisRows::Verdict v = r_rows.add(x, y, z, lanes, true);
				if (v != AxisRows::OVERLAP) {
					return v;
				}
			}
		}
	}
	return AxisRows::OVERLAP;
}

// Every face of three or more corners and every index a vertex: then
// rebuilding the caches reports nothing.
bool has_whole_indices(const ConvexPolygonVolume &p_hull) {
	int vertices = p_hull.get_vertex_count();
	for (int i = 0; i < p_hull.get_face_count(); i++) {
		int count = p_hull.get_face_index_count(i);
		if (count < 3) {
			return false;
		}
		for (int j = 0; j < count; j++) {
			int index = p_hull.get_face_index(i, j);
			if (index < 0 || index >= vertices) {
				return false;
			}
		}
	}
	for (int i = 0; i < p_hull.get_edge_count(); i++) {
		int first = p_hull.get_edge_v1(i), second = p_hull.get_edge_v2(i);
		if (first < 0 || first >= vertices || second < 0 || second >= vertices) {
			return false;
		}
	}
	return true;
}

// The hull's box, its caches rebuilt first where that reports nothing (the
// full test rebuilds them only as far as it goes, so a pair apart on a face
// may never have its edges read); null for a hull that is no box, that has
// more directions than its caches keep, or that leaves its caches to the
// full test and its reports.
const ConvexPolygonVolume::BoxShape *box_of(const ConvexPolygonVolume &p_hull) {
	if (typeid(p_hull) != typeid(ConvexPolygonVolume) || p_hull.get_vertex_count() != 8 || p_hull.get_face_count() < 1 || p_hull.get_edge_count() < 1) {
		return nullptr;
	}
	if (!p_hull.get_face_array() || !p_hull.get_edge_array()) {
		if (!has_whole_indices(p_hull)) {
			return nullptr;
		}
		p_hull.get_face_plane(0);
		p_hull.get_edge_normal(0);
	}
	return p_hull.get_kept_face_normals() && p_hull.get_kept_edge_directions() ? p_hull.get_box_shape() : nullptr;
}

} // namespace

BoxPairScreen::Verdict BoxPairScreen::separate(const VolumeSeparator &p_rule, const ConvexPolygonVolume &p_A, const Matrix4 &p_transform_A,
		const ConvexPolygonVolume &p_B, const Matrix4 &p_transform_B, Vector3 &r_axis) {
	// The full projections of a subclass are its own.
	const ConvexPolygonVolume::BoxShape *shape_A = box_of(p_A);
	const ConvexPolygonVolume::BoxShape *shape_B = shape_A ? box_of(p_B) : nullptr;
	if (!shape_B) {
		return UNDECIDED;
	}
	BoxBounds box_A(*shape_A, p_transform_A);
	BoxBounds box_B(*shape_B, p_transform_B);
	if (!box_A.valid || !box_B.valid) {
		return UNDECIDED;
	}
	// Every error of the bounds and of the full projections is a few roundings
	// of the largest coordinate, or the millionth of a size the box shape
	// allows its corners: far inside a ten-thousandth of the coordinates.
	float magnitude = box_A.magnitude + box_B.magnitude;
	if (!(magnitude >= 1e-6f && magnitude <= 1e5f)) {
		return UNDECIDED;
	}
	const float slack = magnitude * 1e-4f;
	AxisRows rows(box_A, box_B, slack);
	AxisRows::Verdict made = face_rows(*p_A.get_kept_face_normals(), p_transform_A, *p_B.get_kept_face_normals(), p_transform_B, rows);
	if (made == AxisRows::OVERLAP) {
		made = edge_rows(*p_A.get_kept_edge_directions(), p_transform_A, *p_B.get_kept_edge_directions(), p_transform_B, rows);
	}
	if (made != AxisRows::OVERLAP) {
		return made == AxisRows::APART ? APART : UNDECIDED;
	}
	if (rows.count == 0) {
		return UNDECIDED;
	}
	// Only an axis within twice the slack of the least bounded depth can hold
	// the least full depth; only one close to parting can separate.
	const float reach = rows.least_depth() + 2 * slack;
	int candidates = 0, first = -1;
	bool doubtful = false;
	for (int r = 0; r < rows.count; r++) {
		int lanes = rows.candidates(r, reach);
		if (lanes) {
			candidates += __builtin_popcount(lanes);
			first = first < 0 ? r * LANES + __builtin_ctz(lanes) : first;
			doubtful = doubtful || (lanes & (rows.close[r] | rows.unsigned_lanes(r, 2 * slack)));
		}
	}
	if (candidates == 1 && !doubtful) {
		Vector3 axis = rows.get(first);
		r_axis = rows.turn[first] > 0 ? -axis : axis;
		return AXIS;
	}
	PlacedHull placed_A(p_A, p_transform_A);
	PlacedHull placed_B(p_B, p_transform_B);
	float best_depth = 1e15f;
	Vector3 best_axis;
	for (int r = first / LANES; r < rows.count; r++) {
		int lanes = rows.candidates(r, reach);
		for (int k = 0; k < LANES; k++) {
			if (!(lanes & (1 << k))) {
				continue;
			}
			Vector3 axis = rows.get(r * LANES + k);
			float min_A = 0, max_A = 0, min_B = 0, max_B = 0;
			placed_A.range(axis, min_A, max_A);
			placed_B.range(axis, min_B, max_B);
			if (separator_checks::is_bad_range(min_A, max_A) || separator_checks::is_bad_range(min_B, max_B)) {
				return UNDECIDED;
			}
			if (!p_rule.test_projection(axis, best_depth, best_axis, min_A, max_A, min_B, max_B)) {
				return APART;
			}
		}
	}
	if (best_depth == 1e15f) {
		return UNDECIDED;
	}
	r_axis = best_axis;
	return AXIS;
}

#else

BoxPairScreen::Verdict BoxPairScreen::separate(const VolumeSeparator &, const ConvexPolygonVolume &, const Matrix4 &, const ConvexPolygonVolume &,
		const Matrix4 &, Vector3 &) {
	return UNDECIDED;
}

#endif
