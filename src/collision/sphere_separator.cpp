// SphereSeparator: the centre-line test of two spheres and their one contact.
#include "collision/sphere_separator.h"

#include "collision/contact_solver.h"
#include "collision/separator_checks.h"

using separator_checks::is_bad_range;

String SphereSeparator::get_name() const {
	return "SphereSeparator";
}

bool SphereSeparator::handles(const Volume &p_A, const Volume &p_B) const {
	return p_A.get_volume_type() == Volume::SPHERE && p_B.get_volume_type() == Volume::SPHERE;
}

void SphereSeparator::separate(const Volume &p_A, const Matrix4 &p_transform_A, const Volume &p_B, const Matrix4 &p_transform_B, VolumeContactHandler *p_handler) const {
	ERR_FAIL_COND(p_A.get_volume_type()!=Volume::SPHERE || p_B.get_volume_type()!=Volume::SPHERE);
	// Zero when the centres coincide: both points are then that centre.
	Vector3 axis = (p_transform_B.get_translation() - p_transform_A.get_translation()).get_normalized();

	float min_A = 0, max_A = 0, min_B = 0, max_B = 0;
	p_A.project_range(axis, p_transform_A, min_A, max_A);
	p_B.project_range(axis, p_transform_B, min_B, max_B);
	ERR_FAIL_COND(is_bad_range(min_A, max_A) || is_bad_range(min_B, max_B));

	// The first steps of test_projection, inline: no depth is tracked for one axis.
	float centre = (min_A + max_A) * 0.5f;
	float half = (max_A - min_A) * 0.5f;
	float low = (min_B - half) - centre;
	float high = (max_B + half) - centre;
	if (low > 0 || high < 0) {
		return;
	}

	Vector3 point_A;
	Vector3 point_B;
	int c = 0;
	p_A.get_support(axis, p_transform_A, &point_A, c, 1);
	ERR_FAIL_COND(c!=1);
	c = 0;
	p_B.get_support(-axis, p_transform_B, &point_B, c, 1);
	ERR_FAIL_COND(c!=1);
	ContactSolver::solve(&point_A, 1, &point_B, 1, p_handler);
}
