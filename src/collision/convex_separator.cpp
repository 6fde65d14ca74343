// ConvexSeparator: the axis tests in their fixed order (faces of A, faces of B, edge pairs), then the two support features to the contact solver.
#include "collision/convex_separator.h"

#include <typeinfo>

#include "collision/axis_normalize.h"
#include "collision/box_pair_screen.h"
#include "collision/contact_solver.h"
#include "collision/convex_polygon_volume.h"
#include "collision/placed_hull.h"
#include "collision/separator_checks.h"

using separator_checks::is_bad_count;
using separator_checks::is_bad_range;

static const ConvexPolygonVolume *as_convex(const Volume &p_volume) {
	if (p_volume.get_volume_type() != Volume::CONVEX_POLYGON) {
		return nullptr;
	}
	// The class itself, by far the most common, needs no search of the bases.
	if (typeid(p_volume) == typeid(ConvexPolygonVolume)) {
		return static_cast<const ConvexPolygonVolume *>(&p_volume);
	}
	return dynamic_cast<const ConvexPolygonVolume *>(&p_volume);
}

bool ConvexSeparator::handles(const Volume &p_A, const Volume &p_B) const {
	return as_convex(p_A) && as_convex(p_B);
}

// A local direction turned by the transform's axes, neither translated nor normalised.
static Vector3 rotated(const Matrix4 &p_transform, Vector3 p_local) {
	return p_transform.transform_no_translation(p_local);
}

// A hull's face normals or edge directions in local axes. Where both
// projections are plain functions of the axis, a direction that lies on the
// line of an earlier one (marked by the hull's caches) is left out: it gives
// the same ranges, mirrored, on the same axis or edge-pair axis, so its depth
// equals the one already tested and under the strict-improvement rule it can
// neither win nor separate where the earlier one did not. A box keeps three of
// its six normals and three of its twelve edges.
class Directions {
	const ConvexPolygonVolume &hull;
	bool faces;
	const ConvexPolygonVolume::Face *face_array = nullptr;
	const ConvexPolygonVolume::Edge *edge_array = nullptr;
	int count;

public:
	Directions(const ConvexPolygonVolume &p_hull, bool p_faces, bool p_merge) :
			hull(p_hull), faces(p_faces), count(p_faces ? p_hull.get_face_count() : p_hull.get_edge_count()) {
		if (!p_merge || count < 1) {
			return;
		}
		// The first read rebuilds a stale cache as the accessor always has.
		get(0);
		if (faces) {
			face_array = hull.get_face_array();
		} else {
			edge_array = hull.get_edge_array();
		}
	}

	int size() const { return count; }
	bool repeats(int p_index) const {
		return face_array ? face_array[p_index].repeats : edge_array ? edge_array[p_index].repeats : false;
	}
	Vector3 get(int p_index) const {
		if (face_array) {
			return face_array[p_index].plane.normal;
		}
		if (edge_array) {
			return edge_array[p_index].normal;
		}
		return faces ? hull.get_face_plane(p_index).normal : hull.get_edge_normal(p_index);
	}
};

// Projects both placed hulls on the axis; false when it separates them, or
// (with r_bad set) when a range is not a number: a transform or a script's
// override that gives one makes every axis look overlapping.
static bool test_axis(const VolumeSeparator &p_separator, const Vector3 &p_axis, const PlacedHull &p_A, const PlacedHull &p_B,
		float &r_best_depth, Vector3 &r_best_axis, bool &r_bad) {
	float min_A = 0, max_A = 0, min_B = 0, max_B = 0;
	p_A.range(p_axis, min_A, max_A);
	p_B.range(p_axis, min_B, max_B);
	if (is_bad_range(min_A, max_A) || is_bad_range(min_B, max_B)) {
		r_bad = true;
		return false;
	}
	return p_separator.test_projection(p_axis, r_best_depth, r_best_axis, min_A, max_A, min_B, max_B);
}

#ifdef __SSE2__
// Edge-pair axes wait here in their order and are normalised and projected
// four at a time with the scalar arithmetic, then tested in order; an axis
// queued after the separating one is worked out for nothing. Only for hulls
// whose projections are plain functions of the axis.
class EdgeAxisQueue {
	enum {
		LANES = 4
	};
	const VolumeSeparator &rule;
	const PlacedHull &A;
	const PlacedHull &B;
	float &best_depth;
	Vector3 &best_axis;
	bool &bad;
	Vector3 queue[LANES];
	int queued = 0;

public:
	EdgeAxisQueue(const VolumeSeparator &p_rule, const PlacedHull &p_A, const PlacedHull &p_B, float &r_best_depth, Vector3 &r_best_axis, bool &r_bad) :
			rule(p_rule), A(p_A), B(p_B), best_depth(r_best_depth), best_axis(r_best_axis), bad(r_bad) {}

	// False when this axis or one queued before it separates, or cannot be compared.
	bool add(const Vector3 &p_axis) {
		queue[queued++] = p_axis;
		return queued < LANES || flush();
	}

	bool flush() {
		int count = queued;
		queued = 0;
		if (count == 0) {
			return true;
		}
		__m128 raw_x, raw_y, raw_z;
		load_axis_lanes(queue, count, raw_x, raw_y, raw_z);
		__m128 y, z;
		__m128 x = normalized_lanes(raw_x, raw_y, raw_z, y, z);
		alignas(16) float xs[LANES], ys[LANES], zs[LANES];
		_mm_store_ps(xs, x);
		_mm_store_ps(ys, y);
		_mm_store_ps(zs, z);
		alignas(16) float min_A[LANES], max_A[LANES], min_B[LANES], max_B[LANES];
		A.ranges4(x, y, z, min_A, max_A);
		B.ranges4(x, y, z, min_B, max_B);
		for (int k = 0; k < count; k++) {
			if (is_bad_range(min_A[k], max_A[k]) || is_bad_range(min_B[k], max_B[k])) {
				bad = true;
				return false;
			}
			if (!rule.test_projection(Vector3(xs[k], ys[k], zs[k]), best_depth, best_axis, min_A[k], max_A[k], min_B[k], max_B[k])) {
				return false;
			}
		}
		return true;
	}
};
#endif

void ConvexSeparator::separate(const Volume &p_A, const Matrix4 &p_transform_A, const Volume &p_B, const Matrix4 &p_transform_B, VolumeContactHandler *p_handler) const {
	const ConvexPolygonVolume *convex_A = as_convex(p_A);
	const ConvexPolygonVolume *convex_B = as_convex(p_B);
	ERR_FAIL_COND(!convex_A || !convex_B);
	Vector3 axis;
	switch (BoxPairScreen::separate(*this, *convex_A, p_transform_A, *convex_B, p_transform_B, axis)) {
		case BoxPairScreen::APART:
			return;
		case BoxPairScreen::AXIS:
			solve_supports(*convex_A, p_transform_A, -axis, *convex_B, p_transform_B, axis, p_handler);
			return;
		case BoxPairScreen::UNDECIDED:
			break;
	}
	separate_in_full(*convex_A, p_transform_A, *convex_B, p_transform_B, p_handler);
}

void ConvexSeparator::separate_in_full(const ConvexPolygonVolume &A, const Matrix4 &p_transform_A, const ConvexPolygonVolume &B, const Matrix4 &p_transform_B,
		VolumeContactHandler *p_handler) const {
	const float start_depth = 1e15;
	float best_depth = start_depth;
	Vector3 best_axis;
	bool bad = false;
	PlacedHull placed_A(A, p_transform_A);
	PlacedHull placed_B(B, p_transform_B);

	// Leaving out repeated directions is exact only where both projections
	// are plain functions of the axis.
	bool merge = placed_A.is_placed() && placed_B.is_placed();
	Directions faces_A(A, true, merge);

	// Face normals first: they separate most pairs that are apart.
	for (int i = 0; i < faces_A.size(); i++) {
		if (faces_A.repeats(i)) {
			continue;
		}
		Vector3 axis = rotated(p_transform_A, faces_A.get(i));
		if (!test_axis(*this, axis, placed_A, placed_B, best_depth, best_axis, bad)) {
			ERR_FAIL_COND(bad);
			return;
		}
	}
	Directions faces_B(B, true, merge);
	for (int i = 0; i < faces_B.size(); i++) {
		if (faces_B.repeats(i)) {
			continue;
		}
		Vector3 axis = -rotated(p_transform_B, faces_B.get(i));
		if (!test_axis(*this, axis, placed_A, placed_B, best_depth, best_axis, bad)) {
			ERR_FAIL_COND(bad);
			return;
		}
	}
	Directions edge_dirs_A(A, false, merge);
	Directions edge_dirs_B(B, false, merge);
	// B's edge directions are turned once, where they fit the room.
	const int EDGE_ROOM = 64;
	Vector3 edges_B[EDGE_ROOM];
	int kept_B = 0;
	bool edges_B_kept = edge_dirs_B.size() <= EDGE_ROOM;
	for (int j = 0; edges_B_kept && j < edge_dirs_B.size(); j++) {
		if (!edge_dirs_B.repeats(j)) {
			edges_B[kept_B++] = rotated(p_transform_B, edge_dirs_B.get(j));
		}
	}
	int edge_count_B = edges_B_kept ? kept_B : edge_dirs_B.size();
#ifdef __SSE2__
	bool batched = merge && placed_A.placed_count() > 0 && placed_B.placed_count() > 0;
	EdgeAxisQueue edge_axes(*this, placed_A, placed_B, best_depth, best_axis, bad);
#endif
	for (int i = 0; i < edge_dirs_A.size(); i++) {
		if (edge_dirs_A.repeats(i)) {
			continue;
		}
		Vector3 edge_A = rotated(p_transform_A, edge_dirs_A.get(i));
		for (int j = 0; j < edge_count_B; j++) {
			if (!edges_B_kept && edge_dirs_B.repeats(j)) {
				continue;
			}
			Vector3 edge_B = edges_B_kept ? edges_B[j] : rotated(p_transform_B, edge_dirs_B.get(j));
			Vector3 axis = Vector3::cross(edge_A, edge_B);
			if (axis.squared_length() < 0.0001) {
				continue; // parallel edges
			}
#ifdef __SSE2__
			if (batched) {
				if (!edge_axes.add(axis)) {
					ERR_FAIL_COND(bad);
					return;
				}
				continue;
			}
#endif
			normalize_axis(axis);
			if (!test_axis(*this, axis, placed_A, placed_B, best_depth, best_axis, bad)) {
				ERR_FAIL_COND(bad);
				return;
			}
		}
	}
#ifdef __SSE2__
	if (batched && !edge_axes.flush()) {
		ERR_FAIL_COND(bad);
		return;
	}
#endif
	// The float start value widened to double is not 1e15 itself, so the test
	// compares floats and the report keeps its usual text.
	if (best_depth == start_depth) {
		ERR_PRINT("Condition ' best_depth==1e15 ' failed.");
		return;
	}

	solve_supports(A, p_transform_A, -best_axis, B, p_transform_B, best_axis, p_handler);
}
