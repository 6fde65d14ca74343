// BoxPairScreen: the separating-axis test of two placed boxes decided from their closed-form ranges, projecting in full only the axes too close to call.
#ifndef BOX_PAIR_SCREEN_H
#define BOX_PAIR_SCREEN_H

#include "collision/convex_polygon_volume.h"
#include "collision/volume_separator.h"

// Two boxes (hulls whose eight vertices are the corners of their own bounding
// box) under rigid placements have the range a . centre -/+ (|a . X| + |a . Y|
// + |a . Z|) along any axis a, to within a slack far above the rounding of the
// full projection over the placed vertices. The contacts depend only on the
// axis of least depth and its sign, so the screen takes the same axes in the
// same order as the full test (A's faces, B's faces, the edge pairs) and:
// answers apart when an axis surely separates; answers the axis when one alone
// comes within twice the slack of the least bounded depth, surely overlaps and
// surely picks its sign; and otherwise projects in full, in order, only the
// axes that could win or separate. Either way the answer is the full test's,
// to the last bit.
class BoxPairScreen {
public:
	enum Verdict {
		APART,
		AXIS, // r_axis holds the full test's best axis
		UNDECIDED, // not two boxes the screen can bound: the full test must run
	};

	// The full test's outcome for hulls A and B (A's feature first), or
	// UNDECIDED without any report: a hull of a subclass or not a box, caches
	// waiting to be rebuilt that would report a bad index, a placement that is
	// not rigid or not finite, or sizes outside the range the slack covers.
	// Caches waiting to be rebuilt without a report are rebuilt here.
	static Verdict separate(const VolumeSeparator &p_rule, const ConvexPolygonVolume &p_A, const Matrix4 &p_transform_A, const ConvexPolygonVolume &p_B,
			const Matrix4 &p_transform_B, Vector3 &r_axis);
};

#endif
