// ConvexSeparator: the axis tests in their fixed order (faces of A, faces of B, edge pairs), then the two support features to the contact solver.
#include "collision/convex_separator.h"

#include "collision/contact_solver.h"
#include "collision/convex_polygon_volume.h"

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

// Projects both placed hulls on the axis; false when it separates them.
static bool test_axis(const VolumeSeparator &p_separator, const Vector3 &p_axis, const ConvexPolygonVolume &p_A,
		const Matrix4 &p_transform_A, const ConvexPolygonVolume &p_B, const Matrix4 &p_transform_B, float &r_best_depth,
		Vector3 &r_best_axis) {
	float min_A = 0, max_A = 0, min_B = 0, max_B = 0;
	p_A.project_range(p_axis, p_transform_A, min_A, max_A);
	p_B.project_range(p_axis, p_transform_B, min_B, max_B);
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

	// Face normals first: they separate most pairs that are apart.
	for (int i = 0; i < A.get_face_count(); i++) {
		Vector3 axis = rotated(p_transform_A, A.get_face_plane(i).normal);
		if (!test_axis(*this, axis, A, p_transform_A, B, p_transform_B, best_depth, best_axis)) {
			return;
		}
	}
	for (int i = 0; i < B.get_face_count(); i++) {
		Vector3 axis = -rotated(p_transform_B, B.get_face_plane(i).normal);
		if (!test_axis(*this, axis, A, p_transform_A, B, p_transform_B, best_depth, best_axis)) {
			return;
		}
	}
	for (int i = 0; i < A.get_edge_count(); i++) {
		Vector3 edge_A = rotated(p_transform_A, A.get_edge_normal(i));
		for (int j = 0; j < B.get_edge_count(); j++) {
			Vector3 edge_B = rotated(p_transform_B, B.get_edge_normal(j));
			Vector3 axis = Vector3::cross(edge_A, edge_B);
			if (axis.squared_length() < 0.0001) {
				continue; // parallel edges
			}
			axis.normalize();
			if (!test_axis(*this, axis, A, p_transform_A, B, p_transform_B, best_depth, best_axis)) {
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
	ContactSolver::solve(supports_A, count_A, supports_B, count_B, p_handler);
}
