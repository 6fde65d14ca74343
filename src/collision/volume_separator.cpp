// VolumeSeparator: the projection step of the separating-axis separators.
#include "collision/volume_separator.h"

#include "collision/contact_solver.h"
#include "collision/separator_checks.h"

using separator_checks::is_bad_count;

bool VolumeSeparator::test_projection(const Vector3 &p_axis, float &r_best_depth, Vector3 &r_best_axis, float p_min_A, float p_max_A, float p_min_B, float p_max_B) const {
	// Each partial sum is rounded to float, as the contacts' last bits depend on it.
	float c = (p_min_A + p_max_A) * 0.5f;
	float h = (p_max_A - p_min_A) * 0.5f;
	float low = (p_min_B - h) - c;
	float high = (p_max_B + h) - c;
	if (low > 0 || high < 0) {
		return false;
	}
	float d = Math::absf(low);
	if (high >= d) {
		if (d < r_best_depth) {
			r_best_depth = d;
			r_best_axis = -p_axis;
		}
	} else if (high < r_best_depth) {
		r_best_depth = high;
		r_best_axis = p_axis;
	}
	return true;
}

void VolumeSeparator::solve_supports(const Volume &p_A, const Matrix4 &p_transform_A, const Vector3 &p_direction_A, const Volume &p_B, const Matrix4 &p_transform_B, const Vector3 &p_direction_B, VolumeContactHandler *p_handler) const {
	Vector3 supports_A[Volume::MAX_SUPPORTS];
	Vector3 supports_B[Volume::MAX_SUPPORTS];
	int count_A = 0;
	int count_B = 0;
	p_A.get_support(p_direction_A, p_transform_A, supports_A, count_A, Volume::MAX_SUPPORTS);
	p_B.get_support(p_direction_B, p_transform_B, supports_B, count_B, Volume::MAX_SUPPORTS);
	ERR_FAIL_COND(is_bad_count(count_A, Volume::MAX_SUPPORTS) || is_bad_count(count_B, Volume::MAX_SUPPORTS));
	ContactSolver::solve(supports_A, count_A, supports_B, count_B, p_handler);
}
