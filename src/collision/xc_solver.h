// XC_Solver: the overlap test of two placed convex volumes by Minkowski portal refinement, through their centres and single support points alone.
#ifndef XC_SOLVER_H
#define XC_SOLVER_H

#include "collision/volume.h"

// A plain record, filled afresh for each test; it writes nothing of its own,
// so tests may nest freely.
struct XC_Solver {
	enum {
		// Each refinement loop gives up after this many steps: a portal that
		// never settles (a flat or degenerate volume at the edge of rounding)
		// must not hold the caller for ever. Well-formed pairs settle in far fewer.
		MAX_ITERATIONS = 128
	};

	const Volume *A;
	const Volume *B;
	Matrix4 transform_A;
	Matrix4 transform_B;

	// True when the placed volumes overlap. Writes the last portal normal, which
	// points roughly from A towards B, to *r_normal when that is not null (a
	// collapsed portal returns without writing it). A centre or support point
	// that is not a number, or a support count beyond the room given, ends the
	// test as apart after a report; so does a search for the first portal that
	// does not settle. A refinement that does not settle ends with what it has
	// proven so far and the last normal.
	bool collide(Vector3 *r_normal) const;

private:
	// One point of the difference A - B along the unit direction; false, after
	// a report, when either volume answers something unusable.
	bool support(const Vector3 &p_direction, Vector3 &r_point) const;
};

#endif
