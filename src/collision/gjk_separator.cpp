// GJK_Separator: the overlap test, the depth along its normal, then both support features to the contact solver.
#include "collision/gjk_separator.h"

#include "collision/separator_checks.h"
#include "collision/xc_solver.h"

using separator_checks::is_bad_range;

String GJK_Separator::get_name() const {
	return "GJK_Separator";
}

bool GJK_Separator::handles(const Volume &p_A, const Volume &p_B) const {
	return !p_A.is_concave() && !p_B.is_concave();
}

void GJK_Separator::separate(const Volume &p_A, const Matrix4 &p_transform_A, const Volume &p_B, const Matrix4 &p_transform_B, VolumeContactHandler *p_handler) const {
	XC_Solver solver = { &p_A, &p_B, p_transform_A, p_transform_B };
	Vector3 n;
	if (!solver.collide(&n)) {
		return;
	}
	// A collapsed portal proves the overlap but leaves no normal to separate along.
	n.normalize();
	if ((double)n.squared_length() < 1e-6) {
		return;
	}

	float min_A = 0, max_A = 0, min_B = 0, max_B = 0;
	p_A.project_range(n, p_transform_A, min_A, max_A);
	p_B.project_range(n, p_transform_B, min_B, max_B);
	ERR_FAIL_COND(is_bad_range(min_A, max_A) || is_bad_range(min_B, max_B));
	float best_depth = 1e15f;
	Vector3 best_axis;
	if (!test_projection(n, best_depth, best_axis, min_A, max_A, min_B, max_B)) {
		return;
	}
	if (!p_handler) {
		return;
	}
	solve_supports(p_A, p_transform_A, -best_axis, p_B, p_transform_B, best_axis, p_handler);
}
