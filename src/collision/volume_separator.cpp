// VolumeSeparator: the projection step of the separating-axis separators.
#include "collision/volume_separator.h"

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
