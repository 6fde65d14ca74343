// Pill contacts: the contact solver on another volume's feature and a pill's, with the case of the pill's side line it misses.
#ifndef PILL_CONTACTS_H
#define PILL_CONTACTS_H

#include "collision/volume.h"

namespace pill_contacts {

// The point of segment b1..b2 nearest p (b1 when the segment has no length).
Vector3 nearest_on_segment(const Vector3 &p_point, const Vector3 &p_b1, const Vector3 &p_b2);

// Solves the two features in the pair's order (the pill's first when the pill
// is A). When the pill's feature is its side line and the solver finds
// nothing although the two overlap (the line lies wholly beside the other's
// face, or along its edge), the point of the line nearest the middle of the
// other feature stands in for the line.
void solve(bool p_pill_is_A, const Vector3 *p_other, int p_other_count, const Vector3 *p_pill, int p_pill_count, VolumeContactHandler *p_handler);

} // namespace pill_contacts

#endif
