// BoxPairScreen: the axes of two boxes made as the full test makes them, bounded four at a time, and the few the bounds cannot decide projected in full.
#include "collision/box_pair_screen.h"

#ifdef __SSE2__
#include <emmintrin.h>

#include <cmath>
#include <typeinfo>

#include "collision/placed_box.h"
#include "collision/placed_hull.h"
#include "collision/separator_checks.h"

namespace {

const int LANES = 4;

// The axes of one test in the full test's order, in rows of four lanes.
struct AxisRows {
	enum {
		ROOM = 64
	};
	alignas(16) float xs[ROOM];
	alignas(16) float ys[ROOM];
	alignas(16) float zs[ROOM];
	int count = 0;
	int faces = 0; // the first axes, taken as they come; the rest are edge pairs still to be normalised

	bool add(const Vector3 &p_axis) {
		if (count == ROOM) {
			return false;
		}
		xs[count] = p_axis.x;
		ys[count] = p_axis.y;
		zs[count] = p_axis.z;
		count++;
		return true;
	}
	Vector3 get(int p_index) const { return Vector3(xs[p_index], ys[p_index], zs[p_index]); }

	// Fills the last row up with copies of the first axis, so that every row
	// loads whole; the copies are masked out of every verdict.
	void pad() {
		for (int i = count; i % LANES != 0; i++) {
			xs[i] = xs[0];
			ys[i] = ys[0];
			zs[i] = zs[0];
		}
	}

	// The edge-pair axes normalised as the full test normalises them, lane by
	// lane with the same bits.
	void normalize_edge_pairs() {
		for (int at = faces - faces % LANES; at < count; at += LANES) {
			__m128 x = _mm_load_ps(xs + at), y = _mm_load_ps(ys + at), z = _mm_load_ps(zs + at);
			alignas(16) uint32_t bits[LANES];
			for (int k = 0; k < LANES; k++) {
				bits[k] = at + k >= faces ? 0xffffffffu : 0u;
			}
			normalize_masked_lanes(_mm_load_ps((const float *)bits), x, y, z);
			_mm_store_ps(xs + at, x);
			_mm_store_ps(ys + at, y);
			_mm_store_ps(zs + at, z);
		}
	}
};

// The full test's axes: the faces that do not repeat an earlier direction (A's
// rotated, B's rotated and turned round), then A's kept edges against B's kept
// edges, parallel pairs left out. False when they do not fit the room.
bool make_axes(const ConvexPolygonVolume &p_A, const Matrix4 &p_transform_A, const ConvexPolygonVolume &p_B, const Matrix4 &p_transform_B,
		AxisRows &r_axes) {
	const ConvexPolygonVolume::Face *faces_A = p_A.get_face_array();
	const ConvexPolygonVolume::Face *faces_B = p_B.get_face_array();
	for (int i = 0; i < p_A.get_face_count(); i++) {
		if (!faces_A[i].repeats) {
			Vector3 n = faces_A[i].plane.normal;
			if (!r_axes.add(p_transform_A.transform_no_translation(n))) {
				return false;
			}
		}
	}
	for (int i = 0; i < p_B.get_face_count(); i++) {
		if (!faces_B[i].repeats) {
			Vector3 n = faces_B[i].plane.normal;
			if (!r_axes.add(-p_transform_B.transform_no_translation(n))) {
				return false;
			}
		}
	}
	r_axes.faces = r_axes.count;
	const ConvexPolygonVolume::Edge *edges_A = p_A.get_edge_array();
	const ConvexPolygonVolume::Edge *edges_B = p_B.get_edge_array();
	const int EDGE_ROOM = 64;
	Vector3 turned_B[EDGE_ROOM];
	int kept_B = 0;
	if (p_B.get_edge_count() > EDGE_ROOM) {
		return false;
	}
	for (int j = 0; j < p_B.get_edge_count(); j++) {
		if (!edges_B[j].repeats) {
			Vector3 e = edges_B[j].normal;
			turned_B[kept_B++] = p_transform_B.transform_no_translation(e);
		}
	}
	for (int i = 0; i < p_A.get_edge_count(); i++) {
		if (edges_A[i].repeats) {
			continue;
		}
		Vector3 e = edges_A[i].normal;
		Vector3 edge_A = p_transform_A.transform_no_translation(e);
		for (int j = 0; j < kept_B; j++) {
			Vector3 axis = Vector3::cross(edge_A, turned_B[j]);
			if (axis.squared_length() < 0.0001) {
				continue; // parallel edges
			}
			if (!r_axes.add(axis)) {
				return false;
			}
		}
	}
	return true;
}

// What the bounds say of each axis: its bounded depth, and whether it may
// separate or may take either sign.
struct Bounds {
	alignas(16) float depth[AxisRows::ROOM];
	alignas(16) float turn[AxisRows::ROOM]; // high + low: positive when the axis is taken turned round
	unsigned close[AxisRows::ROOM / LANES]; // lanes whose ranges come within the slack of parting
};

enum Screened {
	SCREEN_APART,
	SCREEN_OVERLAP,
	SCREEN_UNBOUNDED, // a bound that is not a number
};

Screened bound_axes(const AxisRows &p_axes, const PlacedBox &p_box_A, const PlacedBox &p_box_B, float p_slack, Bounds &r_bounds) {
	const float *centre_A = p_box_A.get_centre();
	const float *centre_B = p_box_B.get_centre();
	const float between[3] = { centre_B[0] - centre_A[0], centre_B[1] - centre_A[1], centre_B[2] - centre_A[2] };
	const __m128 slack = _mm_set1_ps(p_slack);
	const __m128 no_slack = _mm_sub_ps(_mm_setzero_ps(), slack);
	for (int at = 0; at < p_axes.count; at += LANES) {
		int lanes = p_axes.count - at >= LANES ? (1 << LANES) - 1 : (1 << (p_axes.count - at)) - 1;
		__m128 x = _mm_load_ps(p_axes.xs + at), y = _mm_load_ps(p_axes.ys + at), z = _mm_load_ps(p_axes.zs + at);
		// B's range less A's: the low end B's low end past A's high one, as
		// the full test forms them.
		__m128 gap = PlacedBox::dot(x, y, z, between);
		__m128 reach = _mm_add_ps(p_box_A.half_width4(x, y, z), p_box_B.half_width4(x, y, z));
		__m128 low = _mm_sub_ps(gap, reach);
		__m128 high = _mm_add_ps(gap, reach);
		if (~_mm_movemask_ps(_mm_cmpord_ps(low, high)) & lanes) {
			return SCREEN_UNBOUNDED;
		}
		if (_mm_movemask_ps(_mm_or_ps(_mm_cmpgt_ps(low, slack), _mm_cmplt_ps(high, no_slack))) & lanes) {
			return SCREEN_APART;
		}
		r_bounds.close[at / LANES] = _mm_movemask_ps(_mm_or_ps(_mm_cmpge_ps(low, no_slack), _mm_cmple_ps(high, slack))) & lanes;
		_mm_store_ps(r_bounds.depth + at, _mm_min_ps(_mm_sub_ps(_mm_setzero_ps(), low), high));
		_mm_store_ps(r_bounds.turn + at, _mm_add_ps(high, low));
	}
	return SCREEN_OVERLAP;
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
// may never have its edges read); null for a hull that is no box, or that
// leaves its caches to the full test and its reports.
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
	return p_hull.get_edge_array() ? p_hull.get_box_shape() : nullptr;
}

bool is_close(const Bounds &p_bounds, int p_index) {
	return (p_bounds.close[p_index / LANES] >> (p_index % LANES)) & 1u;
}

} // namespace

BoxPairScreen::Verdict BoxPairScreen::separate(const VolumeSeparator &p_rule, const ConvexPolygonVolume &p_A, const Matrix4 &p_transform_A,
		const ConvexPolygonVolume &p_B, const Matrix4 &p_transform_B, Vector3 &r_axis) {
	// The full projections of a subclass are its own.
	if (!box_of(p_A) || !box_of(p_B)) {
		return UNDECIDED;
	}
	PlacedBox box_A(p_A, p_transform_A);
	PlacedBox box_B(p_B, p_transform_B);
	if (!box_A.is_valid() || !box_B.is_valid()) {
		return UNDECIDED;
	}
	// Every error of the bounds and of the full projections is a few roundings
	// of the largest coordinate, or the millionth of a size the box shape
	// allows its corners: far inside a ten-thousandth of the coordinates.
	float magnitude = box_A.get_magnitude() + box_B.get_magnitude();
	if (!(magnitude >= 1e-6f && magnitude <= 1e5f)) {
		return UNDECIDED;
	}
	const float slack = magnitude * 1e-4f;
	AxisRows axes;
	if (!make_axes(p_A, p_transform_A, p_B, p_transform_B, axes) || axes.count == 0) {
		return UNDECIDED;
	}
	axes.pad();
	axes.normalize_edge_pairs();
	Bounds bounds;
	switch (bound_axes(axes, box_A, box_B, slack, bounds)) {
		case SCREEN_APART:
			return APART;
		case SCREEN_UNBOUNDED:
			return UNDECIDED;
		case SCREEN_OVERLAP:
			break;
	}
	float least = INFINITY;
	for (int k = 0; k < axes.count; k++) {
		least = bounds.depth[k] < least ? bounds.depth[k] : least;
	}
	// Only an axis within twice the slack of the least bounded depth can hold
	// the least full depth; only one close to parting can separate.
	const float reach = least + 2 * slack;
	int first = -1, candidates = 0;
	bool doubtful = false;
	for (int k = 0; k < axes.count; k++) {
		if (bounds.depth[k] <= reach || is_close(bounds, k)) {
			first = candidates++ == 0 ? k : first;
			doubtful = doubtful || is_close(bounds, k) || !(std::fabs(bounds.turn[k]) > 2 * slack);
		}
	}
	if (candidates == 1 && !doubtful) {
		Vector3 axis = axes.get(first);
		r_axis = bounds.turn[first] > 0 ? -axis : axis;
		return AXIS;
	}
	PlacedHull placed_A(p_A, p_transform_A);
	PlacedHull placed_B(p_B, p_transform_B);
	float best_depth = 1e15f;
	Vector3 best_axis;
	for (int k = first; k < axes.count; k++) {
		if (!(bounds.depth[k] <= reach || is_close(bounds, k))) {
			continue;
		}
		Vector3 axis = axes.get(k);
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
