// ContactSolver: turns the two support features of an overlapping pair into contact points.
#ifndef CONTACT_SOLVER_H
#define CONTACT_SOLVER_H

#include "collision/volume.h"

// Works on world points alone: a feature of 1 point, 2 (an edge) or 3 or more (a
// convex face in its outward clockwise order). Every contact goes to the handler
// with point_A on the first feature's volume. Not re-entrant: the polygon cases
// share one clipper. Allocates nothing.
class ContactSolver {
public:
	static void solve(const Vector3 *p_A, int p_A_count, const Vector3 *p_B, int p_B_count, VolumeContactHandler *p_handler);
};

#endif
