// VolumeSeparator: the projection step of the separating-axis separators.
#include "collision/volume_separator.h"

#include "collision/contact_solver.h"
#include "collision/separator_checks.h"

using separator_checks::is_bad_count;

// Gathers the features of both volumes that face each other along the chosen axis and turns them
// into contacts. The volumes fill local arrays, the counts are checked, and the solver then
// reports to the handler. A goes first throughout, which keeps point_A on A.
void VolumeSeparator::solve_supports(const Volume &p_A, const Matrix4 &p_transform_A, const Vector3 &p_direction_A, const Volume &p_B, const Matrix4 &p_transform_B, const Vector3 &p_direction_B, VolumeContactHandler *p_handler) const {
	Vector3 supports_A[Volume::MAX_SUPPORTS];
	Vector3 supports_B[Volume::MAX_SUPPORTS];
	int count_A = 0;
	int count_B = 0;
	p_A.get_support(p_direction_A, p_transform_A, supports_A, count_A, Volume::MAX_SUPPORTS);
	p_B.get_support(p_direction_B, p_transform_B, supports_B, count_B, Volume::MAX_SUPPORTS);
	// Leaves before the solver runs, so one bad count drops the contacts of the whole pair.
	ERR_FAIL_COND(is_bad_count(count_A, Volume::MAX_SUPPORTS) || is_bad_count(count_B, Volume::MAX_SUPPORTS));
	ContactSolver::solve(supports_A, count_A, supports_B, count_B, p_handler);
}
