// ConvexSeparator: the axis tests in their fixed order (faces of A, faces of B, edge pairs), then the two support features to the contact solver.
#include "collision/convex_separator.h"

#include <typeinfo>

#include "collision/contact_solver.h"
#include "collision/convex_polygon_volume.h"
#include "collision/separator_checks.h"

using separator_checks::is_bad_count;
using separator_checks::is_bad_range;

static const ConvexPolygonVolume *as_convex(const Volume &p_volume) {
	if (p_volume.get_volume_type() != Volume::CONVEX_POLYGON) {
		return nullptr;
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
	Vector3 placed[ROOM];
	int count = -1; // -1: ask the hull

public:
	PlacedHull(const ConvexPolygonVolume &p_hull, const Matrix4 &p_transform) :
			hull(p_hull), transform(p_transform) {
		if (typeid(p_hull) != typeid(ConvexPolygonVolume) || p_hull.get_vertex_count() > ROOM) {
			return;
		}
		count = p_hull.get_vertex_count();
		for (int i = 0; i < count; i++) {
			p_transform.transform_copy(p_hull.get_vertex(i), placed[i]);
		}
	}

	void range(const Vector3 &p_axis, float &r_min, float &r_max) const {
		if (count < 0) {
			hull.project_range(p_axis, transform, r_min, r_max);
			return;
		}
		for (int i = 0; i < count; i++) {
			float d = p_axis.dot(placed[i]);
			if (i == 0 || d < r_min) {
				r_min = d;
			}
			if (i == 0 || d > r_max) {
				r_max = d;
			}
		}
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

void ConvexSeparator::separate(const Volume &p_A, const Matrix4 &p_transform_A, const Volume &p_B, const Matrix4 &p_transform_B, VolumeContactHandler *p_handler) const {
	const ConvexPolygonVolume *convex_A = as_convex(p_A);
	const ConvexPolygonVolume *convex_B = as_convex(p_B);
	ERR_FAIL_COND(!convex_A || !convex_B);
	const ConvexPolygonVolume &A = *convex_A;
	const ConvexPolygonVolume &B = *convex_B;

	const float start_depth = 1e15;
	float best_depth = start_depth;
	Vector3 best_axis;
	bool bad = false;
	PlacedHull placed_A(A, p_transform_A);
	PlacedHull placed_B(B, p_transform_B);

	// Face normals first: they separate most pairs that are apart.
	for (int i = 0; i < A.get_face_count(); i++) {
		Vector3 axis = rotated(p_transform_A, A.get_face_plane(i).normal);
		if (!test_axis(*this, axis, placed_A, placed_B, best_depth, best_axis, bad)) {
			ERR_FAIL_COND(bad);
			return;
		}
	}
	for (int i = 0; i < B.get_face_count(); i++) {
		Vector3 axis = -rotated(p_transform_B, B.get_face_plane(i).normal);
		if (!test_axis(*this, axis, placed_A, placed_B, best_depth, best_axis, bad)) {
			ERR_FAIL_COND(bad);
			return;
		}
	}
	// B's edge directions are turned once, where they fit the room.
	const int EDGE_ROOM = 64;
	Vector3 edges_B[EDGE_ROOM];
	bool edges_B_kept = B.get_edge_count() <= EDGE_ROOM;
	for (int j = 0; edges_B_kept && j < B.get_edge_count(); j++) {
		edges_B[j] = rotated(p_transform_B, B.get_edge_normal(j));
	}
	for (int i = 0; i < A.get_edge_count(); i++) {
		Vector3 edge_A = rotated(p_transform_A, A.get_edge_normal(i));
		for (int j = 0; j < B.get_edge_count(); j++) {
			Vector3 edge_B = edges_B_kept ? edges_B[j] : rotated(p_transform_B, B.get_edge_normal(j));
			Vector3 axis = Vector3::cross(edge_A, edge_B);
			if (axis.squared_length() < 0.0001) {
				continue; // parallel edges
			}
			axis.normalize();
			if (!test_axis(*this, axis, placed_A, placed_B, best_depth, best_axis, bad)) {
				ERR_FAIL_COND(bad);
				return;
			}
		}
	}
	// The float start value widened to double is not 1e15 itself, so the test
	// compares floats and the report keeps its usual text.
	if (best_depth == start_depth) {
		ERR_PRINT("Condition ' best_depth==1e15 ' failed.");
		return;
	}

	Vector3 supports_A[Volume::MAX_SUPPORTS];
	Vector3 supports_B[Volume::MAX_SUPPORTS];
	int count_A = 0;
	int count_B = 0;
	A.get_support(-best_axis, p_transform_A, supports_A, count_A, Volume::MAX_SUPPORTS);
	B.get_support(best_axis, p_transform_B, supports_B, count_B, Volume::MAX_SUPPORTS);
	// Only a script's override can answer more points than there is room for.
	ERR_FAIL_COND(is_bad_count(count_A, Volume::MAX_SUPPORTS) || is_bad_count(count_B, Volume::MAX_SUPPORTS));
	ContactSolver::solve(supports_A, count_A, supports_B, count_B, p_handler);
}
