// Shared by the pill separator tests: a volume that only claims to be a pill, and expected contacts seen from the other volume.
#ifndef PILL_TEST_SUPPORT_H
#define PILL_TEST_SUPPORT_H

#include <vector>

#include "collision/collision_test_helpers.h"
#include "collision/sphere_volume.h"

namespace collision_test {

// Answers PILL without being a pill: it has no height to read.
class ClaimsPill : public SphereVolume {
public:
	VolumeType get_volume_type() const override { return PILL; }
};

// The contacts with the two volumes given the other way round.
inline std::vector<ExpectedContact> exchanged(const std::vector<ExpectedContact> &p_contacts) {
	std::vector<ExpectedContact> out;
	for (const ExpectedContact &c : p_contacts) {
		out.push_back({ c.point_B, c.point_A });
	}
	return out;
}

} // namespace collision_test

#endif
