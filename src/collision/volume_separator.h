// VolumeSeparator: one pairwise collision algorithm, and the projection step that the separating-axis separators share.
#ifndef VOLUME_SEPARATOR_H
#define VOLUME_SEPARATOR_H

#include "collision/volume.h"
#include "types/signals/signal_target.h"

// One separator object serves every pair it handles and keeps nothing between
// calls (unless its own description says otherwise).
class VolumeSeparator : public SignalTarget {
public:
	// The class name, as used in the timing area names.
	virtual String get_name() const = 0;
	// True when this separator can separate (A, B) in this order; every separator
	// accepts both orders of the types it handles.
	virtual bool handles(const Volume &p_A, const Volume &p_B) const = 0;
	// Reports each contact with point_A on A and point_B on B, whatever order
	// the algorithm treats them in; reports nothing when they are apart.
	virtual void separate(const Volume &p_A, const Matrix4 &p_transform_A, const Volume &p_B, const Matrix4 &p_transform_B, VolumeContactHandler *p_handler) const = 0;
	virtual ~VolumeSeparator() {}

	// One axis of a separating-axis test. False when the ranges of A and B on the
	// unit axis do not overlap; otherwise true, and r_best_depth and r_best_axis
	// take this axis's way out when it is strictly shallower. The best axis always
	// points from B towards A. Callers start r_best_depth at 1e15.
	bool test_projection(const Vector3 &p_axis, float &r_best_depth, Vector3 &r_best_axis, float p_min_A, float p_max_A, float p_min_B, float p_max_B) const;

protected:
	// The last step of a separating-axis test: A's support along p_direction_A
	// and B's along p_direction_B, each with room for MAX_SUPPORTS points, to the
	// contact solver with A's feature first. A volume that answers more points
	// than it was given room for is reported and gives no contact.
	void solve_supports(const Volume &p_A, const Matrix4 &p_transform_A, const Vector3 &p_direction_A, const Volume &p_B, const Matrix4 &p_transform_B, const Vector3 &p_direction_B, VolumeContactHandler *p_handler) const;
};

// In the header: every separating-axis test runs it for each of its axes.
inline bool VolumeSeparator::test_projection(const Vector3 &p_axis, float &r_best_depth, Vector3 &r_best_axis, float p_min_A, float p_max_A, float p_min_B, float p_max_B) const {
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

#endif
